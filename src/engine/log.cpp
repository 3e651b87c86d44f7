#include "engine/log.h"

#include <algorithm>

namespace engine {

namespace {

const char* levelName(Log::Level level) {
  switch (level) {
    case Log::Level::Info:
      return "info";
    case Log::Level::Warn:
      return "warn";
    case Log::Level::Error:
      return "error";
  }
  return "info";
}

}  // namespace

Log::Log(std::size_t capacity) : capacity_(std::max<std::size_t>(capacity, 1)) {}

void Log::info(std::string_view line) { write(Level::Info, line); }
void Log::warn(std::string_view line) { write(Level::Warn, line); }
void Log::error(std::string_view line) { write(Level::Error, line); }

void Log::write(Level level, std::string_view line) {
  std::string clean = redact(line);
  echo(level, clean);
  lines_.push_back(std::move(clean));
  levels_.push_back(level);
  while (lines_.size() > capacity_) {
    lines_.pop_front();
    levels_.pop_front();
  }
}

// Longest secrets are replaced first so that a secret containing another one
// is masked whole rather than leaving its remainder readable.
void Log::registerSecret(std::string secret) {
  if (secret.size() < kMinSecretLength) {
    if (!secret.empty()) warn("log: secret too short to mask, not registered");
    return;
  }
  if (std::find(secrets_.begin(), secrets_.end(), secret) != secrets_.end()) return;
  auto at = std::find_if(secrets_.begin(), secrets_.end(),
                         [&](const std::string& s) { return s.size() < secret.size(); });
  secrets_.insert(at, std::move(secret));
}

void Log::setEcho(std::FILE* out) { echo_ = out; }

void Log::setPrefix(std::string prefix) { prefix_ = std::move(prefix); }

bool Log::contains(std::string_view fragment) const {
  return std::any_of(lines_.begin(), lines_.end(),
                     [&](const std::string& line) { return line.find(fragment) != std::string::npos; });
}

void Log::clear() {
  lines_.clear();
  levels_.clear();
}

std::string Log::redact(std::string_view line) const {
  std::string out(line);
  for (const std::string& secret : secrets_) {
    for (std::size_t at = out.find(secret); at != std::string::npos; at = out.find(secret, at + 3)) {
      out.replace(at, secret.size(), "***");
    }
  }
  return out;
}

void Log::echo(Level level, const std::string& line) const {
  if (echo_ == nullptr) return;
  std::fprintf(echo_, "%s[%s] ", prefix_.c_str(), levelName(level));
  std::fwrite(line.data(), 1, line.size(), echo_);
  std::fputc('\n', echo_);
  std::fflush(echo_);
}

}  // namespace engine
