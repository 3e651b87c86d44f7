#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace bench {

// Room-service tokens from earlier runs against the same server data, by custom id. A token is
// valid for an hour; the game itself signs in once and keeps its token, so the bench signs each
// account in once per bench run instead of once per round.
class TokenCache {
 public:
  struct Entry {
    std::string userId;
    std::string token;
    std::int64_t expiresAt = 0;  // Unix seconds
  };

  // Reads path; a missing or unreadable file is an empty cache.
  void load(const std::string& path);
  // Writes every entry to path; false when it cannot.
  bool save(const std::string& path) const;

  // The entry for customId when its token stays valid for at least `margin` more seconds.
  std::optional<Entry> find(const std::string& customId, std::int64_t margin) const;
  void put(const std::string& customId, Entry entry) { entries_[customId] = std::move(entry); }

 private:
  std::map<std::string, Entry> entries_;
};

}  // namespace bench
