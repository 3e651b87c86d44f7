#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace server {

// Failed sign-ins by key (an account, an address): the first few are free; after them each attempt
// must wait a delay that doubles with every failure, and after more the key is locked for a while.
// A success forgets the key. Safe from several threads; the keys kept are bounded.
class AttemptLimiter {
 public:
  struct Policy {
    int freeFailures = 5;
    double firstDelaySeconds = 1;
    int lockAfter = 10;  // failures; 0: never locks
    double lockSeconds = 900;
  };

  explicit AttemptLimiter(Policy policy, std::size_t maxKeys = 100000) : policy_(policy), maxKeys_(maxKeys) {}

  // Seconds the key must still wait before its next attempt is heard, or nothing when it may try.
  std::optional<double> wait(std::string_view key, double now);
  void failed(std::string_view key, double now);
  void succeeded(std::string_view key);

 private:
  struct Entry {
    int failures = 0;
    double lastFailure = 0;
    double lockedUntil = 0;
  };
  double waitFor(const Entry& entry, double now) const;
  bool forgettable(const Entry& entry, double now) const;

  Policy policy_;
  std::size_t maxKeys_;
  std::mutex mutex_;
  std::unordered_map<std::string, Entry> entries_;
};

}  // namespace server
