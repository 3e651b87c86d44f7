#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "server/backend/token_bucket.h"

namespace server {

// Token buckets by key (an address, an account): each key may act rate times a second, burst at
// once. Safe from several threads. Keys whose bucket is full again are forgotten, and the number
// kept is bounded, so that a flood of fresh keys costs bounded memory.
class RateLimiter {
 public:
  struct Policy {
    double rate = 0;  // per second; 0: no limit
    double burst = 1;
  };

  explicit RateLimiter(Policy policy, std::size_t maxKeys = 100000) : policy_(policy), maxKeys_(maxKeys) {}

  // Takes one action's token; false (and the seconds to wait) when the key has none left.
  bool take(std::string_view key, double now, double* wait = nullptr);
  // True when the key has a token left, without taking it.
  bool allows(std::string_view key, double now);
  bool enabled() const { return policy_.rate > 0; }

 private:
  TokenBucket& bucketFor(std::string_view key, double now);
  void forgetFull(double now);

  Policy policy_;
  std::size_t maxKeys_;
  std::mutex mutex_;
  std::unordered_map<std::string, TokenBucket> buckets_;
};

}  // namespace server
