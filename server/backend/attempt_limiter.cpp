/*
 * Keeps a failure count per key in a mutex-guarded map and works out the waiting time on demand.
 * failed() writes the record, wait() reads it without changing it, and succeeded() drops it. The
 * caller supplies the time in seconds, so calls on one limiter must share one clock.
 */
#include "server/backend/attempt_limiter.h"

#include <algorithm>
#include <cmath>

namespace server {

std::optional<double> AttemptLimiter::wait(std::string_view key, double now) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(std::string(key));
  if (it == entries_.end()) return std::nullopt;
  const double seconds = waitFor(it->second, now);
  if (seconds <= 0) return std::nullopt;
  return seconds;
}

void AttemptLimiter::failed(std::string_view key, double now) {
  std::lock_guard lock(mutex_);
  const std::string k(key);
  if (entries_.size() >= maxKeys_ && !entries_.contains(k)) {
    // Entries that can no longer delay go first; if none can, whichever entry the map lists first
    // loses its count.
    std::erase_if(entries_, [&](const auto& e) { return forgettable(e.second, now); });
    if (entries_.size() >= maxKeys_) entries_.erase(entries_.begin());
  }
  Entry& entry = entries_[k];
  if (entry.lockedUntil > 0 && entry.lockedUntil <= now) entry = Entry{};  // a lock served starts afresh
  ++entry.failures;
  entry.lastFailure = now;
  if (policy_.lockAfter > 0 && entry.failures >= policy_.lockAfter) entry.lockedUntil = now + policy_.lockSeconds;
}

void AttemptLimiter::succeeded(std::string_view key) {
  std::lock_guard lock(mutex_);
  entries_.erase(std::string(key));
}

double AttemptLimiter::waitFor(const Entry& entry, double now) const {
  if (entry.lockedUntil > now) return entry.lockedUntil - now;
  // A lock that has run out means no wait, though its count stays until failed() resets it.
  if (entry.lockedUntil > 0 || entry.failures <= policy_.freeFailures) return 0;
  // With the default policy the 6th failure gives over = 0 and 1 s, the 8th gives 4 s; wait()
  // takes a negative remainder as no wait.
  const int over = std::min(entry.failures - policy_.freeFailures - 1, 30);
  const double delay = std::min(policy_.firstDelaySeconds * std::ldexp(1.0, over), policy_.lockSeconds);
  return entry.lastFailure + delay - now;
}

// An entry no longer delays anything once its longest delay has passed.
bool AttemptLimiter::forgettable(const Entry& entry, double now) const {
  return entry.lockedUntil <= now && now - entry.lastFailure > policy_.lockSeconds;
}

}  // namespace server
