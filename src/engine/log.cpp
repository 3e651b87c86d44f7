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
  if (lines_.size() == capacity_) {
    lines_.pop_front();
    levels_.pop_front();
  }
  std::string& clean = lines_.emplace_back(line);
  levels_.push_back(level);
  redact(clean);
  echo(level, clean);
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

void Log::redact(std::string& line) const {
  for (const std::string& secret : secrets_) {
    for (std::size_t at = line.find(secret); at != std::string::npos; at = line.find(secret, at + 3)) {
      line.replace(at, secret.size(), "***");
    }
  }
}

void Log::echo(Level level, const std::string& line) const {
  if (echo_ == nullptr) return;
  std::fprintf(echo_, "%s[%s] ", prefix_.c_str(), levelName(level));
  std::fwrite(line.data(), 1, line.size(), echo_);
  std::fputc('\n', echo_);
  std::fflush(echo_);
}

}  // namespace engine
