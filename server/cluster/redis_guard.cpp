#include "server/cluster/redis_guard.h"

#include "server/cluster/redis_connection.h"

namespace server {

bool RedisGuard::run(std::string_view what, const std::function<void()>& step) {
  try {
    step();
    if (failing_) log_.info(recovered_);
    failing_ = false;
    return true;
  } catch (const RedisError& error) {
    if (!failing_) log_.error("cluster: " + std::string(what) + ": " + error.what());
    failing_ = true;
    return false;
  }
}

}  // namespace server
