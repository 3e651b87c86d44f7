#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "server/cluster/redis_connection.h"

namespace server {

// Runs the commands whose answers nobody waits for (relayed frames to publish, room directory
// updates) on a Redis connection and a thread of its own, in the order they were handed over, so
// that the server's loop never waits for Redis on their account. What is queued goes out in one
// round trip. Commands handed over while Redis cannot be reached are lost; the failure handler hears
// why (on the writing thread), once until a round trip succeeds again.
class RedisWriter {
 public:
  using Failure = std::function<void(const std::string& why)>;

  RedisWriter(const RedisAddress& address, std::chrono::milliseconds timeout, Failure onFailure);
  // Runs what is queued, then stops.
  ~RedisWriter();
  RedisWriter(const RedisWriter&) = delete;
  RedisWriter& operator=(const RedisWriter&) = delete;

  // Queues one command, or one message for a channel; from any thread.
  void run(std::vector<std::string> command);
  void publish(std::string channel, std::string message) { run({"PUBLISH", std::move(channel), std::move(message)}); }

 private:
  void work();

  RedisAddress address_;
  std::chrono::milliseconds timeout_;
  Failure onFailure_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::vector<std::string>> queue_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace server
