#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/storage/postgres_connection.h"

namespace server {

// Up to `size` connections to one PostgreSQL database, shared by the threads that call storage.
// A connection is opened when one is needed and none is free; one that broke or was left inside a
// transaction is closed when it comes back, so that the next caller gets a fresh one.
class PostgresPool {
 public:
  PostgresPool(std::string conninfo, std::size_t size);

  // A connection held by one caller until the lease ends.
  class Lease {
   public:
    Lease(PostgresPool& pool, std::unique_ptr<PostgresConnection> connection)
        : pool_(pool), connection_(std::move(connection)) {}
    ~Lease() { pool_.giveBack(std::move(connection_)); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    PostgresConnection& operator*() { return *connection_; }
    PostgresConnection* operator->() { return connection_.get(); }

   private:
    PostgresPool& pool_;
    std::unique_ptr<PostgresConnection> connection_;
  };

  // Waits for a free connection when all are taken; throws PostgresError when a new one cannot be
  // opened.
  Lease acquire();

  std::size_t size() const { return size_; }

 private:
  void giveBack(std::unique_ptr<PostgresConnection> connection);

  const std::string conninfo_;
  const std::size_t size_;
  std::mutex mutex_;
  std::condition_variable freed_;
  std::vector<std::unique_ptr<PostgresConnection>> idle_;
  std::size_t open_ = 0;  // idle and leased
};

}  // namespace server
