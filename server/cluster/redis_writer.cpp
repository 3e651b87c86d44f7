#include "server/cluster/redis_writer.h"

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
    queue_.push_back({std::move(command), nullptr});
  }
  wake_.notify_one();
}

void RedisWriter::call(Job job) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back({{}, std::move(job)});
  }
  wake_.notify_one();
}

// The connection is made on this thread at its first use, and made again after a failure. Commands
// queued together go out in one round trip, a job's between the commands before and after it.
void RedisWriter::work() {
  RedisConnection redis(address_, timeout_, RedisConnection::Connect::Later);
  bool failing = false;
  while (true) {
    std::deque<Item> items;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;
      items.swap(queue_);
    }
    std::vector<std::vector<std::string>> batch;
    for (Item& item : items) {
      if (!item.job) {
        batch.push_back(std::move(item.command));
        continue;
      }
      send(redis, batch, failing);
      item.job(redis);
    }
    send(redis, batch, failing);
  }
}

void RedisWriter::send(RedisConnection& redis, std::vector<std::vector<std::string>>& batch, bool& failing) {
  if (batch.empty()) return;
  try {
    redis.pipeline(batch);
    failing = false;
  } catch (const RedisError& error) {
    if (!failing) onFailure_(error.what());
    failing = true;
  }
  batch.clear();
}

}  // namespace server
