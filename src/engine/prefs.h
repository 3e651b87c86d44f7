#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "engine/log.h"

namespace engine {

// One device's stored preferences: integer and text values by key, kept in
// memory and written to one file by save(). A key holds one kind at a time;
// reading it as the other kind gives the default. A damaged file never stops
// the game: it is moved aside to "<file>.damaged-<n>", logged, and the store
// starts empty. Used from the device's main thread only.
class Prefs {
 public:
  static constexpr int kVersion = 1;
  static constexpr std::uintmax_t kMaxFileBytes = 4u << 20;

  // Loads `file` if it exists; never throws for a missing or damaged file.
  Prefs(std::filesystem::path file, Log& log);

  // Reading
  int getInt(std::string_view key, int def = 0) const;
  std::string getString(std::string_view key, std::string def = {}) const;
  bool hasKey(std::string_view key) const;

  // Writing: in memory until save(). An empty key is refused and logged.
  void setInt(std::string key, int value);
  void setString(std::string key, std::string value);
  void deleteKey(std::string_view key);
  void deleteAll();

  // Writes the whole store atomically; false (and a log line) on failure,
  // in which case the previous file is left as it was.
  bool save();
  // True when something changed since the last load or successful save.
  bool unsaved() const { return unsaved_; }
  const std::filesystem::path& file() const { return file_; }

  // File helpers shared with the secret store.
  // Replaces `file` with `bytes` (temp file, fsync, rename, mode 0600),
  // creating parent folders; on failure sets `error` and returns false.
  static bool writeAtomically(const std::filesystem::path& file, std::string_view bytes, std::string& error);
  // Renames `file` to the first free "<file>.damaged-<n>" (n from 1), never
  // replacing an earlier one; the new path, or nullopt with `error` set.
  static std::optional<std::filesystem::path> moveAside(const std::filesystem::path& file,
                                                        std::string& error);

 private:
  using Value = std::variant<int, std::string>;
  using Entries = std::map<std::string, Value, std::less<>>;

  void load();
  void setDamaged(const std::string& reason);
  bool clearDamaged();
  std::string serialize() const;
  static std::optional<std::string> parse(std::string_view text, Entries& out);

  std::filesystem::path file_;
  Log& log_;
  Entries entries_;
  bool unsaved_ = false;
  // A damaged file that could not be moved aside yet; save() must not
  // overwrite it until it has been.
  bool damagedInPlace_ = false;
};

}  // namespace engine
