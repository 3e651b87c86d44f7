#pragma once

namespace server {

// A token bucket: up to burst tokens, refilled at rate tokens a second; each allowed action takes
// one. Time is in seconds on any clock that only moves forward. A rate of 0 turns it off: every
// action is allowed.
class TokenBucket {
 public:
  TokenBucket() = default;
  TokenBucket(double rate, double burst, double now) : tokens_(burst), updated_(now), rate_(rate), burst_(burst) {}

  // Takes a token when one is there.
  bool take(double now);
  // True when the bucket is full again, so that forgetting it changes nothing.
  bool full(double now) const;
  // Seconds until the next token, 0 when one is there.
  double wait(double now) const;

 private:
  double level(double now) const;

  double tokens_ = 0;
  double updated_ = 0;
  double rate_ = 0;
  double burst_ = 0;
};

}  // namespace server
