#include "bench/server/token_cache.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>

namespace bench {

namespace {

std::int64_t unixNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// One entry a line: custom id, user id, token, expiry, separated by spaces (none of them holds one).
void TokenCache::load(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string customId;
    Entry e;
    if (fields >> customId >> e.userId >> e.token >> e.expiresAt) entries_[customId] = std::move(e);
  }
}

// Tokens are credentials: the file is the user's alone.
bool TokenCache::save(const std::string& path) const {
  std::ostringstream text;
  for (const auto& [customId, e] : entries_)
    text << customId << ' ' << e.userId << ' ' << e.token << ' ' << e.expiresAt << '\n';
  const std::string bytes = text.str();
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) return false;
  const bool written = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  return ::close(fd) == 0 && written;
}

std::optional<TokenCache::Entry> TokenCache::find(const std::string& customId, std::int64_t margin) const {
  auto it = entries_.find(customId);
  if (it == entries_.end() || it->second.expiresAt < unixNow() + margin) return std::nullopt;
  return it->second;
}

}  // namespace bench
