#include "server/net/backend_worker.h"

#include <boost/asio/post.hpp>
#include <exception>

namespace server {

BackendWorker::BackendWorker(BackendPort& backend, ServerLog& log)
    : backend_(backend),
      log_(log),
      work_(boost::asio::make_work_guard(io_)),
      thread_([this] { io_.run(); }) {}

BackendWorker::~BackendWorker() { stop(); }

void BackendWorker::submit(std::string op, boost::json::object body, std::string session,
                           boost::asio::any_io_executor replyOn, Done done) {
  boost::asio::post(io_, [this, op = std::move(op), body = std::move(body), session = std::move(session),
                          replyOn = std::move(replyOn), done = std::move(done)]() mutable {
    BackendReply answer;
    try {
      answer = backend_.call(op, body, session);
    } catch (const std::exception& e) {
      log_.error("backend: " + op + " failed inside the server: " + e.what());
      answer = {false, {}, "INTERNAL", "the server failed to handle the request"};
    }
    if (!answer.ok) {
      log_.refused("backend " + answer.code, "backend: " + op + " refused: " + answer.code + " " + answer.message);
    }
    boost::asio::post(
        replyOn, [done = std::move(done), answer = std::move(answer)]() mutable { done(std::move(answer)); });
  });
}

void BackendWorker::stop() {
  if (!thread_.joinable()) return;
  work_.reset();
  thread_.join();
}

}  // namespace server
