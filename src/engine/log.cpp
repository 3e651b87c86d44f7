/*
 * Stores log lines in a bounded queue, masking secrets in the stored copy before echoing that same
 * copy. write does this for each line; info, warn and error go through it, as does
 * registerSecret's own refusal message. Masking searches the line for one secret after another in
 * list order, so the sorting in registerSecret decides the result when secrets overlap.
 */
#include "engine/log.h"

#include <algorithm>
#include <cstring>
#include <limits>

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

// At least 1: with 0, the first write would pop from an empty queue.
Log::Log(std::size_t capacity) : capacity_(std::max<std::size_t>(capacity, 1)) {}

void Log::info(std::string_view line) { write(Level::Info, line); }
void Log::warn(std::string_view line) { write(Level::Warn, line); }
void Log::error(std::string_view line) { write(Level::Error, line); }

void Log::write(Level level, std::string_view line) {
  if (lines_.size() == capacity_) {
    // Both queues drop their oldest entry together, so an index means the same line in each.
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
  if (std::any_of(secrets_.begin(), secrets_.end(), [&](const Secret& s) { return s.text == secret; })) return;
  // Stops at the first strictly shorter secret, so equal lengths keep their order of registration.
  auto at = std::find_if(secrets_.begin(), secrets_.end(),
                         [&](const Secret& s) { return s.text.size() < secret.size(); });
  secrets_.emplace(at, std::move(secret));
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
  for (const Secret& secret : secrets_) {
    // Resumes after the three asterisks just written, so no match can start inside the mask.
    for (std::size_t at = secret.findIn(line, 0); at != std::string::npos; at = secret.findIn(line, at + 3)) {
      line.replace(at, secret.text.size(), "***");
    }
  }
}

// Each byte's skip is its distance from its last place before the secret's
// end, so the window moves as far as it can without passing a match.
Log::Secret::Secret(std::string value) : text(std::move(value)) {
  constexpr std::size_t kMaxSkip = std::numeric_limits<std::uint8_t>::max();
  const std::size_t last = text.size() - 1;
  skip.fill(static_cast<std::uint8_t>(std::min(text.size(), kMaxSkip)));
  // The last byte is left out, as its distance of 0 would stall the search. For "abcab" the skips
  // are a 1, b 3, c 2 and 5 for other bytes.
  for (std::size_t i = 0; i < last; ++i)
    skip[static_cast<unsigned char>(text[i])] = static_cast<std::uint8_t>(std::min(last - i, kMaxSkip));
}

std::size_t Log::Secret::findIn(std::string_view line, std::size_t from) const {
  const std::size_t size = text.size();
  if (size > line.size()) return std::string::npos;
  const std::size_t lastStart = line.size() - size;
  const char tail = text.back();
  // Looking for "abcab" in "xxabcab": at 0 the window ends on c, which skips 2, and at 2 it
  // matches.
  for (std::size_t at = from; at <= lastStart;) {
    const char c = line[at + size - 1];
    if (c == tail && std::memcmp(line.data() + at, text.data(), size - 1) == 0) return at;
    at += skip[static_cast<unsigned char>(c)];
  }
  return std::string::npos;
}

void Log::echo(Level level, const std::string& line) const {
  if (echo_ == nullptr) return;
  std::fprintf(echo_, "%s[%s] ", prefix_.c_str(), levelName(level));
  // Written by length, so a zero byte does not end the line early.
  std::fwrite(line.data(), 1, line.size(), echo_);
  std::fputc('\n', echo_);
  std::fflush(echo_);
}

}  // namespace engine
