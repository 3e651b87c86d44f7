#pragma once

#include <deque>
#include <filesystem>
#include <optional>
#include <string>

namespace app {

// Command lines for a window session: all of a script file, or what arrives
// on standard input, read without blocking the frames.
class CommandSource {
 public:
  static CommandSource none();
  static std::optional<CommandSource> file(const std::filesystem::path& path);
  static CommandSource standardInput();

  // The next complete line, if one is there.
  std::optional<std::string> next();
  // True once no line will ever come again.
  bool exhausted() const { return lines_.empty() && !reading_; }
  // Lines of a file are numbered in failures; standard input is answered line by line.
  bool interactive() const { return fromStdin_; }
  int lineNumber() const { return number_; }

 private:
  void readAvailable();

  std::deque<std::string> lines_;
  std::string partial_;
  bool reading_ = false;
  bool fromStdin_ = false;
  int number_ = 0;
};

}  // namespace app
