#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// One device's log: lines kept in memory for tests and optionally echoed to a
// stream. Registered secrets are replaced by "***" before a line is stored or
// echoed, so a password that slips into a message never leaves the process.
// Used from the device's main thread only.
class Log {
 public:
  enum class Level { Info, Warn, Error };

  static constexpr std::size_t kDefaultCapacity = 10000;

  explicit Log(std::size_t capacity = kDefaultCapacity);

  // Writing
  void info(std::string_view line);
  void warn(std::string_view line);
  void error(std::string_view line);
  void write(Level level, std::string_view line);

  // Secrets: every later line has each registered secret replaced by "***".
  // Secrets shorter than kMinSecretLength are refused (they would mask
  // ordinary words) and the refusal is logged without the value.
  static constexpr std::size_t kMinSecretLength = 4;
  void registerSecret(std::string secret);

  // Echo: nullptr (the default) keeps lines in memory only.
  void setEcho(std::FILE* out);
  // Text printed as given before each echoed line, e.g. "[phone-1] ".
  void setPrefix(std::string prefix);

  // Reading: the newest lines, oldest first, at most the capacity.
  const std::deque<std::string>& lines() const { return lines_; }
  const std::deque<Level>& levels() const { return levels_; }
  bool contains(std::string_view fragment) const;
  void clear();

 private:
  // A secret with its Horspool skip table, built once when it is registered:
  // every line is searched for every secret, and almost no line holds one.
  // The table does not point into the text, so it stays valid when the list
  // of secrets grows and moves them.
  struct Secret {
    explicit Secret(std::string value);
    // The first occurrence in line at or after from, as std::string::find.
    std::size_t findIn(std::string_view line, std::size_t from) const;

    std::string text;
    std::array<std::uint8_t, 256> skip;  // capped: a shorter skip is still safe
  };

  // Masks in place, so a line is copied once, into the log itself.
  void redact(std::string& line) const;
  void echo(Level level, const std::string& line) const;

  std::size_t capacity_;
  std::deque<std::string> lines_;
  std::deque<Level> levels_;
  std::vector<Secret> secrets_;  // longest first
  std::FILE* echo_ = nullptr;
  std::string prefix_;
};

}  // namespace engine
