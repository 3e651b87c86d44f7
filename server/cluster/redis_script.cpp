/*
 * Each script computes its digest and enters itself in a shared registry when constructed. The
 * registry keeps plain pointers, so scripts must stay alive for as long as connections use it.
 */
#include "server/cluster/redis_script.h"

#include <openssl/evp.h>

#include <iterator>
#include <stdexcept>

namespace server {

namespace {

// A static inside the function exists at its first use, so scripts of static storage in other
// source files can register whatever the order of initialization.
std::vector<const RedisScript*>& registry() {
  static std::vector<const RedisScript*> scripts;
  return scripts;
}

std::string sha1Hex(std::string_view text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha1(), nullptr) != 1) {
    throw std::runtime_error("SHA-1 failed");
  }
  constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 0xf];
  }
  return hex;
}

}  // namespace

// The digest is taken from text_, as text has been moved from; text_ must stay declared before
// digest_.
RedisScript::RedisScript(std::string text) : text_(std::move(text)), digest_(sha1Hex(text_)) {
  registry().push_back(this);
}

std::vector<std::string> RedisScript::command(std::vector<std::string> keys, std::vector<std::string> args) const {
  // Redis uses the count to tell keys from arguments: one key and two arguments give EVALSHA,
  // digest, 1, key, arg, arg.
  std::vector<std::string> command{"EVALSHA", digest_, std::to_string(keys.size())};
  command.insert(command.end(), std::make_move_iterator(keys.begin()), std::make_move_iterator(keys.end()));
  command.insert(command.end(), std::make_move_iterator(args.begin()), std::make_move_iterator(args.end()));
  return command;
}

const RedisScript* RedisScript::find(std::string_view digest) {
  for (const RedisScript* script : registry()) {
    if (script->digest() == digest) return script;
  }
  return nullptr;
}

const std::vector<const RedisScript*>& RedisScript::all() { return registry(); }

}  // namespace server
