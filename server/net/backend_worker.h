#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/json/object.hpp>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "server/backend/attempt_limiter.h"
#include "server/backend/rate_limiter.h"
#include "server/backend_port.h"
#include "server/net/latency_histogram.h"
#include "server/server_log.h"

namespace server {

// Runs backend operations off the loop, so that a slow storage write never holds up the rooms and
// chat loop; each answer is handed back on the executor the caller names. Operations that hash a
// password run on a pool of their own, so that a crowd of sign-ins never holds up the rest; when
// its queue is full they are answered SERVER_BUSY at once. The limits kept per client address are
// checked here, before any work is queued.
class BackendWorker {
 public:
  using Done = std::function<void(BackendReply)>;
  struct Options {
    std::size_t hashThreads = 0;  // 0: one per core
    std::size_t hashQueue = 256;  // waiting hashing operations
    RateLimiter::Policy requestsPerAddress{50, 200};
    RateLimiter::Policy accountsPerAddress{0.1, 20};  // new accounts
    RateLimiter::Policy recoveryMailsPerAddress{1.0 / 60, 5};
    AttemptLimiter::Policy signInsPerAddress{20, 1, 100, 900};  // failed e-mail sign-ins
  };

  BackendWorker(BackendPort& backend, ServerLog& log);
  BackendWorker(BackendPort& backend, ServerLog& log, Options options);
  ~BackendWorker();

  // Queues one operation; done runs on replyOn with its answer (a failed answer if it threw).
  // address is the client's, empty for none (limits by address do not apply then).
  void submit(std::string op, boost::json::object body, std::string session, std::string address,
              boost::asio::any_io_executor replyOn, Done done);
  // Finishes the queued operations and ends the threads.
  void stop();

  // Hashing operations waiting for a thread.
  std::size_t hashQueueLength() const;
  std::size_t hashThreads() const { return hashers_.size(); }
  // From a request's arrival to its answer's hand-over.
  const LatencyHistogram& latency() const { return latency_; }

 private:
  std::optional<BackendReply> refusalByAddress(const std::string& op, const std::string& address);
  void heard(const std::string& op, const std::string& address, const BackendReply& reply);
  BackendReply run(const std::string& op, const boost::json::object& body, const std::string& session);
  void hashLoop();

  BackendPort& backend_;
  ServerLog& log_;
  Options options_;
  RateLimiter requests_;
  RateLimiter accounts_;
  RateLimiter recoveryMails_;
  AttemptLimiter signIns_;
  boost::asio::io_context io_;
  std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work_;
  std::thread thread_;
  mutable std::mutex hashMutex_;
  std::condition_variable hashReady_;
  std::deque<std::function<void()>> hashQueue_;
  bool hashStopping_ = false;
  std::vector<std::thread> hashers_;
  LatencyHistogram latency_;
};

}  // namespace server
