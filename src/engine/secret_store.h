#pragma once

#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "engine/log.h"

namespace engine {

// Protected storage for secrets such as the saved password. Values are kept
// in "<dir>/secrets.bin", encrypted with AES-256-GCM under a per-user key in
// "<dir>/secret.key" (32 random bytes, mode 0600, made on the first set()).
// A key file that group or others may read is refused: the store then acts
// empty and saves nothing. A store that fails to decrypt is moved aside and
// logged. Values are never logged; they are registered with the log as
// secrets so no other line can print them either. Main thread only.
class SecretStore {
 public:
  static constexpr const char* kKeyFile = "secret.key";
  static constexpr const char* kStoreFile = "secrets.bin";
  static constexpr std::size_t kKeyBytes = 32;

  SecretStore(std::filesystem::path dir, Log& log);
  ~SecretStore();
  SecretStore(const SecretStore&) = delete;
  SecretStore& operator=(const SecretStore&) = delete;

  // Reading
  std::optional<std::string> get(std::string_view key) const;
  // False when the key file was refused, so nothing is read or saved.
  bool available() const { return !refused_; }

  // Writing: each call saves the store at once (failures are logged).
  void set(std::string key, std::string value);
  void erase(std::string_view key);
  void eraseAll();

 private:
  using Values = std::map<std::string, std::string, std::less<>>;

  void loadKey();
  void loadStore();
  bool createKey();
  void persist();
  void setAside(const std::filesystem::path& file, const std::string& reason);

  std::filesystem::path dir_;
  std::filesystem::path keyFile_;
  std::filesystem::path storeFile_;
  Log& log_;
  std::array<unsigned char, kKeyBytes> key_{};
  bool haveKey_ = false;
  bool refused_ = false;
  Values values_;
};

}  // namespace engine
