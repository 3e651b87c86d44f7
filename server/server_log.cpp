/*
 * Turns log calls into single lines, flushed to a stream with a UTC stamp or, without a stream,
 * kept in memory. The public methods take the mutex and leave the work to the Locked helpers,
 * which expect it to be held already. Each write settles expired refusal windows first, so a
 * held-back count comes out before the newer entry. Two maps are keyed by refusal kind: one keeps
 * running totals for good, the other holds just the kinds whose window is still open.
 */
#include "server/server_log.h"

#include <chrono>
#include <ctime>
#include <ostream>

namespace server {
namespace {

std::string_view levelName(ServerLog::Level level) {
  switch (level) {
    case ServerLog::Level::Info:
      return "info";
    case ServerLog::Level::Warn:
      return "warn";
    case ServerLog::Level::Error:
      return "error";
  }
  return "info";
}

// The cast to unsigned keeps bytes from 0x80 up, such as UTF-8 sequences, from comparing as
// negative and being replaced. A newline (0x0a) becomes '?', so an entry stays on one line.
std::string clean(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) out += (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) ? '?' : ch;
  return out;
}

std::string utcStamp() {
  const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

}  // namespace

ServerLog::ServerLog(std::ostream* out, std::chrono::milliseconds summaryWindow, Clock clock)
    : out_(out), window_(summaryWindow), clock_(std::move(clock)) {}

void ServerLog::write(Level level, std::string_view text) {
  const auto now = clock_();
  std::lock_guard lock(mutex_);
  writeDueSummariesLocked(now);
  writeLocked(level, text);
}

void ServerLog::refused(std::string_view kind, std::string_view text) {
  const auto now = clock_();
  std::lock_guard lock(mutex_);
  writeDueSummariesLocked(now);
  if (auto total = refusals_.find(kind); total != refusals_.end()) {
    ++total->second;
  } else {
    refusals_.emplace(std::string(kind), 1);
  }
  // Expired windows were erased above, so an entry found here is still open: this refusal is
  // counted and its text dropped.
  auto it = summaries_.find(kind);
  if (it != summaries_.end()) {
    ++it->second.more;
    return;
  }
  summaries_.emplace(std::string(kind), Summary{now, 0});
  writeLocked(Level::Info, text);
}

std::vector<std::pair<std::string, std::uint64_t>> ServerLog::refusalCounts() const {
  std::lock_guard lock(mutex_);
  return {refusals_.begin(), refusals_.end()};
}

void ServerLog::writeDueSummaries() {
  const auto now = clock_();
  std::lock_guard lock(mutex_);
  writeDueSummariesLocked(now);
}

// Kinds whose window has passed are forgotten, so that the next refusal of that kind is written
// again; the count of those held back is written first.
void ServerLog::writeDueSummariesLocked(std::chrono::steady_clock::time_point now) {
  for (auto it = summaries_.begin(); it != summaries_.end();) {
    // The window runs from the first refusal of a kind and later ones do not extend it, so a
    // steady flood still yields a summary per window.
    if (now - it->second.since < window_) {
      ++it;
      continue;
    }
    if (it->second.more > 0) {
      const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - it->second.since).count();
      writeLocked(Level::Info, it->first + ": ... and " + std::to_string(it->second.more) +
                                   " more like this in the last " + std::to_string(seconds) + " s");
    }
    it = summaries_.erase(it);
  }
}

void ServerLog::writeLocked(Level level, std::string_view text) {
  std::string line = std::string(levelName(level)) + " " + clean(text);
  if (out_ != nullptr) {
    *out_ << utcStamp() << ' ' << line << '\n' << std::flush;
  } else {
    kept_.push_back(std::move(line));
  }
}

std::vector<std::string> ServerLog::lines() const {
  std::lock_guard lock(mutex_);
  return kept_;
}

std::size_t ServerLog::count(std::string_view needle) const {
  std::lock_guard lock(mutex_);
  std::size_t n = 0;
  for (const std::string& line : kept_) n += line.find(needle) != std::string::npos ? 1 : 0;
  return n;
}

}  // namespace server
