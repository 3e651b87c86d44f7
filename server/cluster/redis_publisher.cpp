/*
 * Hands messages from the callers' threads to one publishing thread. publish() appends to queue_
 * under mutex_ and wakes run(), which swaps the whole queue out and sends it with the lock
 * released, so a slow Redis does not hold up callers.
 */
#include "server/cluster/redis_publisher.h"

#include <memory>
#include <vector>

namespace server {

// thread_ is declared last, so run() starts when the members it uses exist.
RedisPublisher::RedisPublisher(const RedisAddress& address, std::chrono::milliseconds timeout, Failure onFailure)
    : address_(address), timeout_(timeout), onFailure_(std::move(onFailure)), thread_([this] { run(); }) {}

RedisPublisher::~RedisPublisher() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void RedisPublisher::publish(std::string channel, std::string message) {
  {
    std::lock_guard lock(mutex_);
    queue_.emplace_back(std::move(channel), std::move(message));
  }
  wake_.notify_one();
}

// The connection is made on this thread, and made again after a failure at the next batch.
void RedisPublisher::run() {
  std::unique_ptr<RedisConnection> redis;
  bool failing = false;
  while (true) {
    std::deque<std::pair<std::string, std::string>> batch;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      // Empty after the wait means stopping; messages still queued are sent first.
      if (queue_.empty()) return;
      batch.swap(queue_);
    }
    std::vector<std::vector<std::string>> commands;
    commands.reserve(batch.size());
    for (auto& [channel, message] : batch) commands.push_back({"PUBLISH", std::move(channel), std::move(message)});
    try {
      if (!redis) redis = std::make_unique<RedisConnection>(address_, timeout_);
      redis->pipeline(commands);
      failing = false;
    } catch (const RedisError& error) {
      // The batch is not queued again.
      redis.reset();
      if (!failing) onFailure_(error.what());
      failing = true;
    }
  }
}

}  // namespace server
