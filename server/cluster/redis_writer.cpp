#include "server/cluster/redis_writer.h"

#include <iterator>
#include <memory>

namespace server {

RedisWriter::RedisWriter(const RedisAddress& address, std::chrono::milliseconds timeout, Failure onFailure)
    : address_(address), timeout_(timeout), onFailure_(std::move(onFailure)), thread_([this] { work(); }) {}

RedisWriter::~RedisWriter() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void RedisWriter::run(std::vector<std::string> command) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(command));
  }
  wake_.notify_one();
}

// The connection is made on this thread, and made again after a failure at the next batch.
void RedisWriter::work() {
  std::unique_ptr<RedisConnection> redis;
  bool failing = false;
  while (true) {
    std::vector<std::vector<std::string>> commands;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;
      commands.assign(std::make_move_iterator(queue_.begin()), std::make_move_iterator(queue_.end()));
      queue_.clear();
    }
    try {
      if (!redis) redis = std::make_unique<RedisConnection>(address_, timeout_);
      redis->pipeline(commands);
      failing = false;
    } catch (const RedisError& error) {
      redis.reset();
      if (!failing) onFailure_(error.what());
      failing = true;
    }
  }
}

}  // namespace server
