#pragma once

#include <boost/asio/post.hpp>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "services/io_thread.h"
#include "services/main_thread_delivery.h"
#include "services/transport.h"

namespace engine {
class Device;
}

namespace services {

// Where a session connects, and the connection generation it reports for; used on the network thread.
struct SessionTarget {
  MainThreadDelivery& delivery;
  std::uint64_t generation;
  std::string host;
  std::string port;
  std::string path;

  void frame(std::string text) const { delivery.frame(generation, std::move(text)); }
  void closed(std::string reason) const { delivery.closed(generation, std::move(reason)); }
};

// The main thread's hold on a network transport's session: the session runs on this link's own
// network thread and reports through a MainThreadDelivery, so its handler hears of it on the device's
// main thread only, and never after close or destruction. Session is made from (io_context,
// SessionTarget) and has close() (end when it may) and abort() (end at once); nothing it does after
// either is reported.
template <class Session>
class SessionLink {
 public:
  SessionLink(engine::Device& device, std::string host, std::string port)
      : host_(std::move(host)), port_(std::move(port)), delivery_(device) {}

  // Nothing is delivered afterwards; the session is aborted on the network thread, which is joined.
  ~SessionLink() {
    delivery_.end();
    std::shared_ptr<Session> session = std::move(session_);
    io_.shutdown([session] {
      if (session) session->abort();
    });
    session.reset();
  }
  SessionLink(const SessionLink&) = delete;
  SessionLink& operator=(const SessionLink&) = delete;

  // Main thread
  // Closes the current session, then makes one for path whose reports go to handler.
  void open(const std::string& path, protocol::FrameSink& handler) {
    close();
    generation_ = delivery_.begin(handler);
    session_ =
        std::make_shared<Session>(io_.context(), SessionTarget{delivery_, generation_, host_, port_, path});
  }
  // Runs work(session) on the network thread while a session is open; otherwise drops it.
  template <class Work>
  void post(Work work) {
    if (!session_ || !delivery_.active()) return;
    boost::asio::post(io_.context(),
                      [session = session_, work = std::move(work)]() mutable { work(*session); });
  }
  // Hands frame to the open session's handler on a later main-thread pass.
  void deliver(std::string frame) { delivery_.frame(generation_, std::move(frame)); }
  // Stops reporting at once and lets the session end on the network thread.
  void close() {
    if (!session_) return;
    delivery_.end();
    boost::asio::post(io_.context(), [session = std::move(session_)] { session->close(); });
    session_.reset();
  }
  bool isOpen() const { return delivery_.active(); }

 private:
  const std::string host_;
  const std::string port_;
  MainThreadDelivery delivery_;
  std::uint64_t generation_ = 0;
  std::shared_ptr<Session> session_;  // touched on the main thread only
  IoThread io_;                       // declared last: joined before anything above goes
};

}  // namespace services
