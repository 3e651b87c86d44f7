/*
 * Decides whether a key may act now, using token buckets created on demand. take and allows both
 * lock the mutex before bucketFor finds or adds the bucket, and bucketFor and forgetFull rely on
 * that lock. With no limit set, both answer true without touching shared state.
 */
#include "server/backend/rate_limiter.h"

namespace server {

bool RateLimiter::take(std::string_view key, double now, double* wait) {
  if (!enabled()) return true;
  std::lock_guard lock(mutex_);
  TokenBucket& bucket = bucketFor(key, now);
  if (bucket.take(now)) return true;
  if (wait != nullptr) *wait = bucket.wait(now);
  return false;
}

bool RateLimiter::allows(std::string_view key, double now) {
  if (!enabled()) return true;
  std::lock_guard lock(mutex_);
  return bucketFor(key, now).wait(now) <= 0;
}

// The reference is good only while the mutex is held, since a later call may erase its entry.
TokenBucket& RateLimiter::bucketFor(std::string_view key, double now) {
  const std::string k(key);
  auto it = buckets_.find(k);
  if (it != buckets_.end()) return it->second;
  if (buckets_.size() >= maxKeys_) forgetFull(now);
  if (buckets_.size() >= maxKeys_) buckets_.erase(buckets_.begin());  // under a flood of keys: any one
  return buckets_.emplace(k, TokenBucket(policy_.rate, policy_.burst, now)).first->second;
}

void RateLimiter::forgetFull(double now) {
  std::erase_if(buckets_, [now](const auto& entry) { return entry.second.full(now); });
}

}  // namespace server
