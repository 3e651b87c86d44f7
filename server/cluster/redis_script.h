#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace server {

// A Lua script that Redis runs by its SHA-1 digest (EVALSHA), so that its text crosses the network
// once per connection rather than with every call. Every script made is known to every connection:
// a RedisConnection loads them all when it connects, and sends a script's text once more (EVAL) when
// Redis answers NOSCRIPT, having forgotten its scripts since (SCRIPT FLUSH). Scripts are objects of
// static storage, made before any connection, and never change.
class RedisScript {
 public:
  explicit RedisScript(std::string text);
  RedisScript(const RedisScript&) = delete;
  RedisScript& operator=(const RedisScript&) = delete;

  const std::string& text() const { return text_; }
  const std::string& digest() const { return digest_; }
  // EVALSHA with the script's digest, the keys' count, the keys, then the arguments.
  std::vector<std::string> command(std::vector<std::string> keys, std::vector<std::string> args) const;

  // The script of a digest; null for one never made here.
  static const RedisScript* find(std::string_view digest);
  // Every script made, in the order made.
  static const std::vector<const RedisScript*>& all();

 private:
  std::string text_;
  std::string digest_;  // lower-case hex, as Redis names scripts
};

}  // namespace server
