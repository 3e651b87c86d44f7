#pragma once

#include <iosfwd>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace server {

// The server's log: one line per entry, control characters replaced so that text taken from a client
// cannot forge lines. Callers never pass tokens, passwords or session tickets.
class ServerLog {
 public:
  enum class Level { Info, Warn, Error };

  // Writes to out with a UTC timestamp; without out, keeps the lines for reading back (tests).
  explicit ServerLog(std::ostream* out = nullptr);

  void info(std::string_view text) { write(Level::Info, text); }
  void warn(std::string_view text) { write(Level::Warn, text); }
  void error(std::string_view text) { write(Level::Error, text); }
  void write(Level level, std::string_view text);

  // The kept lines, "level text" each (only without an output stream).
  std::vector<std::string> lines() const;
  // How many kept lines contain needle.
  std::size_t count(std::string_view needle) const;

 private:
  std::ostream* out_;
  mutable std::mutex mutex_;  // the backend worker thread logs too
  std::vector<std::string> kept_;
};

}  // namespace server
