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

ServerLog::ServerLog(std::ostream* out) : out_(out) {}

void ServerLog::write(Level level, std::string_view text) {
  std::string line = std::string(levelName(level)) + " " + clean(text);
  std::lock_guard lock(mutex_);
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
