#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "server/server_log.h"

namespace server {

// Runs the steps of one user of Redis, so that an outage is logged once when
// it starts and once when a step succeeds again, not at every step.
class RedisGuard {
 public:
  // `recovered` is the line logged when Redis answers again.
  RedisGuard(ServerLog& log, std::string recovered) : log_(log), recovered_(std::move(recovered)) {}

  // Runs `step`; returns false when it failed with a RedisError.
  bool run(std::string_view what, const std::function<void()>& step);
  // The same for a step run elsewhere: failure is its RedisError's text, or null when it succeeded.
  void note(std::string_view what, const std::string* failure);

 private:
  ServerLog& log_;
  std::string recovered_;
  bool failing_ = false;
};

}  // namespace server
