/*
 * Lends out connections and takes them back through the lease's destructor. A slot in open_ is
 * held from before connecting until the connection is dropped, and mutex_ guards both that count
 * and idle_.
 */
#include "server/storage/postgres_pool.h"

namespace server {

PostgresPool::PostgresPool(std::string conninfo, std::size_t size)
    : conninfo_(std::move(conninfo)), size_(size == 0 ? 1 : size) {}

PostgresPool::Lease PostgresPool::acquire() {
  std::unique_lock lock(mutex_);
  for (;;) {
    freed_.wait(lock, [&] { return !idle_.empty() || open_ < size_; });
    if (idle_.empty()) break;
    std::unique_ptr<PostgresConnection> connection = std::move(idle_.back());
    idle_.pop_back();
    if (connection->usable()) return Lease(*this, std::move(connection));
    --open_;
  }
  // Reserving the slot before unlocking keeps the limit: with size_ 8 and open_ 7, a second caller
  // waits.
  ++open_;
  lock.unlock();
  // Connecting takes a round trip or more; other callers keep the pool meanwhile.
  try {
    return Lease(*this, std::make_unique<PostgresConnection>(conninfo_));
  } catch (...) {
    std::lock_guard relock(mutex_);
    --open_;
    freed_.notify_one();
    throw;
  }
}

void PostgresPool::giveBack(std::unique_ptr<PostgresConnection> connection) {
  const bool keep = connection && connection->idle() && connection->usable();
  // Closing happens before locking, so it holds up no other caller.
  if (!keep) connection.reset();
  std::lock_guard lock(mutex_);
  if (keep) {
    idle_.push_back(std::move(connection));
  } else {
    --open_;
  }
  freed_.notify_one();
}

}  // namespace server
