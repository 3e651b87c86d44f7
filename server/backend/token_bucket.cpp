/*
 * Refills without a timer: the level is worked out from the time since the last update whenever it
 * is asked for.
 */
#include "server/backend/token_bucket.h"

#include <algorithm>

namespace server {

// With rate 2, burst 5, 1 token and 1.5 s gone: min(5, 1 + 3) = 4.
double TokenBucket::level(double now) const {
  return std::min(burst_, tokens_ + std::max(0.0, now - updated_) * rate_);
}

bool TokenBucket::take(double now) {
  if (rate_ <= 0) return true;
  tokens_ = level(now);
  // Moving this back would credit the same seconds twice.
  updated_ = std::max(updated_, now);
  if (tokens_ < 1) return false;
  tokens_ -= 1;
  return true;
}

bool TokenBucket::full(double now) const { return rate_ <= 0 || level(now) >= burst_; }

double TokenBucket::wait(double now) const {
  if (rate_ <= 0) return 0;
  // With 0.25 tokens at rate 0.5, 0.75 is missing, which takes 1.5 s.
  const double missing = 1 - level(now);
  return missing <= 0 ? 0 : missing / rate_;
}

}  // namespace server
