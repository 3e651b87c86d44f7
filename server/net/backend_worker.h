#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/json/object.hpp>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "server/backend_port.h"
#include "server/server_log.h"

namespace server {

// Runs backend operations on a thread of their own, so that a slow storage write never holds up
// the rooms and chat loop; each answer is handed back on the executor the caller names.
class BackendWorker {
 public:
  using Done = std::function<void(BackendReply)>;

  BackendWorker(BackendPort& backend, ServerLog& log);
  ~BackendWorker();

  // Queues one operation; done runs on replyOn with its answer (a failed answer if it threw).
  void submit(std::string op, boost::json::object body, std::string session,
              boost::asio::any_io_executor replyOn, Done done);
  // Finishes the queued operations and ends the thread.
  void stop();

 private:
  BackendPort& backend_;
  ServerLog& log_;
  boost::asio::io_context io_;
  std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work_;
  std::thread thread_;
};

}  // namespace server
