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

// Runs a node's Redis work on a connection and a thread of its own, in the order it was handed
// over, so that the server's loop never waits for Redis: commands whose answers nobody waits for
// (relayed frames to publish, room directory changes), and jobs that ask Redis and hand the answer
// back (seat claims, new rooms). Commands queued together go out in one round trip. Commands handed
// over while Redis cannot be reached are lost; the failure handler hears why (on the writing
// thread), once until a round trip succeeds again.
class RedisWriter {
 public:
  using Failure = std::function<void(const std::string& why)>;
  // Runs on the writing thread; catches RedisError itself (the connection opens again at its next use).
  using Job = std::function<void(RedisConnection& redis)>;

  RedisWriter(const RedisAddress& address, std::chrono::milliseconds timeout, Failure onFailure);
  // Runs what is queued, then stops.
  ~RedisWriter();
  RedisWriter(const RedisWriter&) = delete;
  RedisWriter& operator=(const RedisWriter&) = delete;

  // Queues one command, or one message for a channel; from any thread.
  void run(std::vector<std::string> command);
  void publish(std::string channel, std::string message) { run({"PUBLISH", std::move(channel), std::move(message)}); }
  // Queues a job, to run after everything queued before it; from any thread.
  void call(Job job);

 private:
  struct Item {
    std::vector<std::string> command;
    Job job;  // set instead of command
  };
  void work();
  void send(RedisConnection& redis, std::vector<std::vector<std::string>>& batch, bool& failing);

  RedisAddress address_;
  std::chrono::milliseconds timeout_;
  Failure onFailure_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Item> queue_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace server
