#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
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

  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  static constexpr std::chrono::seconds kDefaultSummaryWindow{10};

  // Writes to out with a UTC timestamp; without out, keeps the lines for reading back (tests).
  // Refusals of one kind are written once per summary window; the clock is for tests.
  explicit ServerLog(std::ostream* out = nullptr, std::chrono::milliseconds summaryWindow = kDefaultSummaryWindow,
                     Clock clock = std::chrono::steady_clock::now);

  void info(std::string_view text) { write(Level::Info, text); }
  void warn(std::string_view text) { write(Level::Warn, text); }
  void error(std::string_view text) { write(Level::Error, text); }
  void write(Level level, std::string_view text);
  // A refusal of a client's request. A misbehaving client makes thousands a second, so the first of
  // each kind in a window is written and the rest counted; the count is written once the window has
  // passed: "<kind>: ... and 4812 more like this in the last 10 s". kind comes from a small fixed set
  // (a service and an error code), never from client text.
  void refused(std::string_view kind, std::string_view text);
  // Writes the counts of windows that have passed; called now and then, so that the count of a
  // flood that stopped is not held back until the next line.
  void writeDueSummaries();
  // Refusals so far by kind, for the metrics.
  std::vector<std::pair<std::string, std::uint64_t>> refusalCounts() const;

  // The kept lines, "level text" each (only without an output stream).
  std::vector<std::string> lines() const;
  // How many kept lines contain needle.
  std::size_t count(std::string_view needle) const;

 private:
  struct Summary {
    std::chrono::steady_clock::time_point since;
    std::uint64_t more = 0;
  };
  void writeLocked(Level level, std::string_view text);
  void writeDueSummariesLocked(std::chrono::steady_clock::time_point now);

  std::ostream* out_;
  std::chrono::milliseconds window_;
  Clock clock_;
  std::map<std::string, Summary, std::less<>> summaries_;
  std::map<std::string, std::uint64_t, std::less<>> refusals_;
  mutable std::mutex mutex_;  // the backend worker thread logs too
  std::vector<std::string> kept_;
};

}  // namespace server
