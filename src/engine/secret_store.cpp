/*
 * Keeps named secrets in a map and mirrors that map to one encrypted file. Construction loads the
 * key first and, unless the key file was refused, decrypts the store into the map; lookups then
 * use the map alone. Each change edits the map and rewrites the whole file: the entries are packed
 * into length-prefixed fields, sealed under the key and handed to Prefs for writing. The key is
 * made by the first save that has something to store. Once set, the refused flag stays set for the
 * object's life and blocks every save.
 */
#include "engine/secret_store.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>

#include "engine/prefs.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

// secrets.bin: magic | 12-byte nonce | ciphertext | 16-byte tag. The magic is
// authenticated too, so a file of another format or version fails the tag.
constexpr std::string_view kMagic = "LUDOSEC1";
// Twelve bytes is GCM's default nonce length, so the cipher context needs no call to set it.
constexpr std::size_t kNonceBytes = 12;
constexpr std::size_t kTagBytes = 16;
constexpr std::size_t kMaxStoreBytes = 1u << 20;

using Key = std::array<unsigned char, SecretStore::kKeyBytes>;
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// Wipes a buffer that held plaintext secrets before its memory is reused.
struct Wiped {
  std::string bytes;
  // OPENSSL_cleanse is used because a compiler may drop a plain memset on a buffer that is about
  // to die.
  ~Wiped() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

unsigned char* bytesOf(std::string& s) { return reinterpret_cast<unsigned char*>(s.data()); }
const unsigned char* bytesOf(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// The output gets its full size first, so the pointers into it stay valid. A 20-byte plaintext
// gives 8 + 12 + 20 + 16 = 56 bytes.
std::optional<std::string> encrypt(const Key& key, std::string_view plain) {
  std::string out(kMagic);
  out.resize(kMagic.size() + kNonceBytes + plain.size() + kTagBytes);
  unsigned char* nonce = bytesOf(out) + kMagic.size();
  unsigned char* cipher = nonce + kNonceBytes;
  // Every save draws a new nonce, as GCM loses its protection when a nonce repeats under one key.
  if (RAND_bytes(nonce, kNonceBytes) != 1) return std::nullopt;
  CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  int len = 0;
  int tail = 0;
  // The update with a null output feeds the magic in as authenticated data and must come before
  // the plaintext. The tag can be fetched only after the final call.
  bool ok = ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce) == 1 &&
            EVP_EncryptUpdate(ctx.get(), nullptr, &len, bytesOf(kMagic), int(kMagic.size())) == 1 &&
            EVP_EncryptUpdate(ctx.get(), cipher, &len, bytesOf(plain), int(plain.size())) == 1 &&
            EVP_EncryptFinal_ex(ctx.get(), cipher + len, &tail) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, int(kTagBytes), cipher + plain.size()) == 1;
  if (!ok) return std::nullopt;
  return out;
}

std::optional<std::string> decrypt(const Key& key, std::string_view blob) {
  // The size check also keeps the subtraction below from wrapping. The smallest accepted blob, 36
  // bytes, holds an empty plaintext.
  if (blob.size() < kMagic.size() + kNonceBytes + kTagBytes || blob.substr(0, kMagic.size()) != kMagic) {
    return std::nullopt;
  }
  const unsigned char* nonce = bytesOf(blob) + kMagic.size();
  const unsigned char* cipher = nonce + kNonceBytes;
  std::size_t cipherBytes = blob.size() - kMagic.size() - kNonceBytes - kTagBytes;
  std::string tag(blob.substr(blob.size() - kTagBytes));
  std::string plain(cipherBytes, '\0');
  CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  int len = 0;
  int tail = 0;
  // Decrypted bytes are unproven until the final call has checked the tag, which therefore has to
  // be set before it.
  bool ok = ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce) == 1 &&
            EVP_DecryptUpdate(ctx.get(), nullptr, &len, bytesOf(kMagic), int(kMagic.size())) == 1 &&
            EVP_DecryptUpdate(ctx.get(), bytesOf(plain), &len, cipher, int(cipherBytes)) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, int(kTagBytes), tag.data()) == 1 &&
            EVP_DecryptFinal_ex(ctx.get(), bytesOf(plain) + len, &tail) == 1;
  if (!ok) {
    OPENSSL_cleanse(plain.data(), plain.size());
    return std::nullopt;
  }
  return plain;
}

// Writes the low 32 bits, highest byte first: 300 becomes 00 00 01 2c.
void putLength(std::string& out, std::size_t n) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((n >> shift) & 0xff);
}

// Takes one field off the front of the view. A length beyond the remaining bytes gives nullopt
// with the prefix already consumed, so a caller can't retry on the same view.
std::optional<std::string> takeField(std::string_view& in) {
  if (in.size() < 4) return std::nullopt;
  std::size_t n = 0;
  for (int i = 0; i < 4; ++i) n = (n << 8) | static_cast<unsigned char>(in[i]);
  in.remove_prefix(4);
  if (n > in.size()) return std::nullopt;
  std::string field(in.substr(0, n));
  in.remove_prefix(n);
  return field;
}

// Plaintext: for each entry a 4-byte big-endian length and the key, then the
// same for the value.
std::string encodeValues(const std::map<std::string, std::string, std::less<>>& values) {
  std::string out;
  for (const auto& [key, value] : values) {
    putLength(out, key.size());
    out += key;
    putLength(out, value.size());
    out += value;
  }
  return out;
}

// Empty input is valid and adds nothing. On false, out may already hold the earlier entries, so
// loadStore() decodes into a local map.
bool decodeValues(std::string_view in, std::map<std::string, std::string, std::less<>>& out) {
  while (!in.empty()) {
    auto key = takeField(in);
    auto value = key ? takeField(in) : std::nullopt;
    if (!value) return false;
    out[std::move(*key)] = std::move(*value);
  }
  return true;
}

std::optional<std::string> readSmallFile(const fs::path& file, std::size_t limit) {
  std::ifstream in(file, std::ios::binary);
  if (!in.is_open()) return std::nullopt;
  // The one byte beyond the limit reveals an oversized file without asking for its size.
  std::string bytes(limit + 1, '\0');
  in.read(bytes.data(), std::streamsize(bytes.size()));
  // Reaching the end early sets eofbit and failbit but not badbit, so a short file passes.
  if (in.bad() || std::size_t(in.gcount()) > limit) return std::nullopt;
  bytes.resize(std::size_t(in.gcount()));
  return bytes;
}

}  // namespace

SecretStore::SecretStore(fs::path dir, Log& log)
    : dir_(std::move(dir)), keyFile_(dir_ / kKeyFile), storeFile_(dir_ / kStoreFile), log_(log) {
  loadKey();
  if (!refused_) loadStore();
}

SecretStore::~SecretStore() {
  OPENSSL_cleanse(key_.data(), key_.size());
  for (auto& [key, value] : values_) OPENSSL_cleanse(value.data(), value.size());
}

std::optional<std::string> SecretStore::get(std::string_view key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

void SecretStore::set(std::string key, std::string value) {
  // Registering comes before the move below empties value, and before persist() can log anything.
  log_.registerSecret(value);
  values_[std::move(key)] = std::move(value);
  persist();
}

void SecretStore::erase(std::string_view key) {
  auto it = values_.find(key);
  if (it == values_.end()) return;
  OPENSSL_cleanse(it->second.data(), it->second.size());
  values_.erase(it);
  persist();
}

void SecretStore::eraseAll() {
  for (auto& [key, value] : values_) OPENSSL_cleanse(value.data(), value.size());
  // With the map empty, persist() removes the store file instead of writing one; the key file
  // stays.
  values_.clear();
  persist();
}

// The key is read through a descriptor opened without following links, and
// its mode is checked on that same descriptor, so it cannot be swapped between
// the check and the read.
void SecretStore::loadKey() {
  int fd = ::open(keyFile_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    // A missing key file is the normal first run: haveKey_ stays false and a later save may create
    // one. Other failures, such as a link stopped by O_NOFOLLOW, refuse the store.
    if (errno != ENOENT) {
      refused_ = true;
      log_.error("secret store: cannot open " + keyFile_.string() + " (" + std::strerror(errno) +
                 "); secrets are neither read nor saved");
    }
    return;
  }
  struct stat info {};
  bool statted = ::fstat(fd, &info) == 0;
  // Mode 0600 passes, while 0640 or 0604 is refused.
  if (statted && S_ISREG(info.st_mode) && (info.st_mode & (S_IRGRP | S_IROTH)) != 0) {
    ::close(fd);
    refused_ = true;
    log_.error("secret store: " + keyFile_.string() +
               " may be read by group or others; refusing it, secrets are neither read nor saved");
    return;
  }
  ssize_t n = statted && S_ISREG(info.st_mode) ? ::read(fd, key_.data(), key_.size()) : -1;
  char extra = 0;
  // The extra read must hit the end of the file, so a 33-byte file is rejected as well as a short
  // one.
  bool exact = n == ssize_t(key_.size()) && ::read(fd, &extra, 1) == 0;
  ::close(fd);
  if (exact) {
    haveKey_ = true;
    return;
  }
  OPENSSL_cleanse(key_.data(), key_.size());
  setAside(keyFile_, "not a key of " + std::to_string(kKeyBytes) + " bytes");
}

void SecretStore::loadStore() {
  std::error_code ec;
  if (fs::symlink_status(storeFile_, ec).type() == fs::file_type::not_found) return;
  // Moving the store away keeps a later save, made under a new key, from overwriting it.
  if (!haveKey_) return setAside(storeFile_, "its key is missing");
  auto blob = readSmallFile(storeFile_, kMaxStoreBytes);
  if (!blob) return setAside(storeFile_, "unreadable or too large");
  auto plain = decrypt(key_, *blob);
  if (!plain) return setAside(storeFile_, "failed to decrypt, damaged or tampered with");
  Wiped wiped{std::move(*plain)};
  Values loaded;
  if (!decodeValues(wiped.bytes, loaded)) return setAside(storeFile_, "bad layout");
  values_ = std::move(loaded);
  for (const auto& [key, value] : values_) log_.registerSecret(value);
}

bool SecretStore::createKey() {
  std::error_code ec;
  fs::create_directories(dir_.parent_path(), ec);
  if (::mkdir(dir_.c_str(), 0700) != 0 && errno != EEXIST) {
    log_.error("secret store: cannot create " + dir_.string() + " (" + std::strerror(errno) + ")");
    return false;
  }
  Key fresh{};
  if (RAND_bytes(fresh.data(), int(fresh.size())) != 1) {
    log_.error("secret store: no random bytes for a key");
    return false;
  }
  // O_EXCL never replaces an existing key, and fchmod sets the mode whatever the umask. The fsync
  // comes before any store is encrypted under this key.
  int fd = ::open(keyFile_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  bool ok = fd >= 0 && ::fchmod(fd, 0600) == 0 &&
            ::write(fd, fresh.data(), fresh.size()) == ssize_t(fresh.size()) && ::fsync(fd) == 0;
  // close() and unlink() may change errno, so it is saved for the message.
  int saved = errno;
  if (fd >= 0) ::close(fd);
  if (!ok) {
    // A failed open means this call created no file, so whatever has that name is left alone.
    if (fd >= 0) ::unlink(keyFile_.c_str());
    log_.error("secret store: cannot create " + keyFile_.string() + " (" + std::strerror(saved) + ")");
    OPENSSL_cleanse(fresh.data(), fresh.size());
    return false;
  }
  key_ = fresh;
  OPENSSL_cleanse(fresh.data(), fresh.size());
  haveKey_ = true;
  return true;
}

void SecretStore::persist() {
  if (refused_) {
    log_.error("secret store: not saved, the key file was refused; kept for this session only");
    return;
  }
  std::error_code ec;
  if (values_.empty()) {
    // Removing a file that doesn't exist is no error here, so clearing a store that was never
    // saved logs nothing.
    fs::remove(storeFile_, ec);
    if (ec) log_.error("secret store: cannot remove " + storeFile_.string() + " (" + ec.message() + ")");
    return;
  }
  if (!haveKey_ && !createKey()) return;
  Wiped plain{encodeValues(values_)};
  auto blob = encrypt(key_, plain.bytes);
  if (!blob) {
    log_.error("secret store: encryption failed, not saved");
    return;
  }
  std::string error;
  if (!Prefs::writeAtomically(storeFile_, *blob, error)) {
    log_.error("secret store: cannot save " + storeFile_.string() + " (" + error + ")");
  }
}

void SecretStore::setAside(const fs::path& file, const std::string& reason) {
  std::string error;
  auto aside = Prefs::moveAside(file, error);
  if (aside) {
    log_.warn("secret store: " + file.string() + " " + reason + "; moved to " + aside->string() +
              ", starting empty");
  } else {
    log_.error("secret store: " + file.string() + " " + reason + " and could not be moved aside (" + error +
               "); starting empty");
  }
}

}  // namespace engine
