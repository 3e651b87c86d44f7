/*
 * Turns a RedisError thrown by a step into a false return, while other exceptions pass through;
 * note() logs only when failing_ changes.
 */
#include "server/cluster/redis_guard.h"

#include "server/cluster/redis_connection.h"

namespace server {

bool RedisGuard::run(std::string_view what, const std::function<void()>& step) {
  try {
    step();
  } catch (const RedisError& error) {
    const std::string failure = error.what();
    note(what, &failure);
    return false;
  }
  note(what, nullptr);
  return true;
}

void RedisGuard::note(std::string_view what, const std::string* failure) {
  if (failure == nullptr) {
    if (failing_) log_.info(recovered_);
    failing_ = false;
    return;
  }
  // Further failures before a success stay unlogged, even under another what.
  if (!failing_) log_.error("cluster: " + std::string(what) + ": " + *failure);
  failing_ = true;
}

}  // namespace server
