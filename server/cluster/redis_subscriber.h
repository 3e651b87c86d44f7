#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "server/cluster/redis_connection.h"

struct redisContext;

namespace server {

// A Redis connection subscribed to a fixed set of channels, reading on a thread of its own: every
// message published to one of them reaches the handler on that thread, in the order Redis sent
// them. The handler hands work on to the thread that owns it (the server's loop).
class RedisSubscriber {
 public:
  using Handler = std::function<void(const std::string& channel, const std::string& payload)>;

  // Returns once every channel is subscribed, so that nothing published afterwards is missed;
  // throws RedisError when Redis cannot be reached. The connection shows as clientName (no spaces) in
  // Redis's CLIENT LIST.
  RedisSubscriber(const RedisAddress& address, std::vector<std::string> channels, Handler handler,
                  const std::string& clientName);
  // Stops reading and closes the connection.
  ~RedisSubscriber();
  RedisSubscriber(const RedisSubscriber&) = delete;
  RedisSubscriber& operator=(const RedisSubscriber&) = delete;

  // True once the connection broke (Redis stopped or the network failed); no message comes after.
  bool broken() const { return broken_; }

 private:
  void read();

  redisContext* context_ = nullptr;
  Handler handler_;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> broken_{false};
  std::thread reader_;
};

}  // namespace server
