#include "services/io_thread.h"

#include <boost/asio/post.hpp>

namespace services {

IoThread::IoThread() : work_(boost::asio::make_work_guard(io_)), thread_([this] { io_.run(); }) {}

void IoThread::shutdown(std::function<void()> stop) {
  if (!thread_.joinable()) return;
  if (stop) boost::asio::post(io_, std::move(stop));
  // Connections still closing politely are abandoned rather than waited for.
  boost::asio::post(io_, [this] { io_.stop(); });
  work_.reset();
  thread_.join();
}

// Without a shutdown first, whatever is still pending is abandoned.
IoThread::~IoThread() {
  if (!thread_.joinable()) return;
  work_.reset();
  io_.stop();
  thread_.join();
}

}  // namespace services
