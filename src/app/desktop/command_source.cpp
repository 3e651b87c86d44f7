/*
 * Queues whole command lines and hands them out one at a time. A file is read completely when
 * opened, while standard input is polled on each call to next.
 */
#include "app/desktop/command_source.h"

#include <poll.h>
#include <unistd.h>

#include <fstream>

namespace app {

CommandSource CommandSource::none() { return {}; }

std::optional<CommandSource> CommandSource::file(const std::filesystem::path& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  CommandSource source;
  for (std::string line; std::getline(in, line);) source.lines_.push_back(line);
  return source;
}

CommandSource CommandSource::standardInput() {
  CommandSource source;
  source.reading_ = true;
  source.fromStdin_ = true;
  return source;
}

std::optional<std::string> CommandSource::next() {
  if (reading_) readAvailable();
  if (lines_.empty()) return std::nullopt;
  std::string line = std::move(lines_.front());
  lines_.pop_front();
  ++number_;
  return line;
}

// Reads what standard input holds now; the end of input ends the source.
void CommandSource::readAvailable() {
  pollfd fd{STDIN_FILENO, POLLIN, 0};
  // The zero timeout makes poll return at once. POLLHUP is accepted so that a closed pipe still
  // reaches read, which then reports the end.
  while (::poll(&fd, 1, 0) > 0 && (fd.revents & (POLLIN | POLLHUP))) {
    char buffer[4096];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0) {
      reading_ = false;
      // A last line without a newline still counts as a command.
      if (!partial_.empty()) lines_.push_back(std::move(partial_));
      partial_.clear();
      return;
    }
    partial_.append(buffer, static_cast<std::size_t>(n));
    // A read may stop in mid-line: "ab\ncd" queues "ab" and keeps "cd" until its newline arrives.
    for (std::size_t end; (end = partial_.find('\n')) != std::string::npos;) {
      lines_.push_back(partial_.substr(0, end));
      partial_.erase(0, end + 1);
    }
  }
}

}  // namespace app
