#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "server/cluster/redis_connection.h"

namespace server {

// Publishes messages on a Redis connection and a thread of its own, in the order they were handed
// over, so that the server's loop never waits for Redis to pass a message on. What is queued goes
// out in one round trip. Messages handed over while Redis cannot be reached are lost; the failure
// handler hears why (on the publishing thread), once until a round trip succeeds again.
class RedisPublisher {
 public:
  using Failure = std::function<void(const std::string& why)>;

  RedisPublisher(const RedisAddress& address, std::chrono::milliseconds timeout, Failure onFailure);
  // Publishes what is queued, then stops.
  ~RedisPublisher();
  RedisPublisher(const RedisPublisher&) = delete;
  RedisPublisher& operator=(const RedisPublisher&) = delete;

  // Queues one message for the channel; from any thread.
  void publish(std::string channel, std::string message);

 private:
  void run();

  RedisAddress address_;
  std::chrono::milliseconds timeout_;
  Failure onFailure_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::pair<std::string, std::string>> queue_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace server
