#pragma once

#include <sys/epoll.h>

#include <array>
#include <boost/asio/io_context.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <unordered_map>

#include "server/net/pass_spacing.h"

namespace server {

// The readiness of every WebSocket connection, in one epoll set of its own. Its descriptor sits in
// the Asio loop as a single wait, so one wake-up of the loop serves every connection that became
// ready: each is read once (level-triggered: what is left is reported again), with no re-arming
// per read and no operation per connection, and everything they made the server send is written at
// the end of the pass. Write readiness is asked for only while a connection has output the socket
// could not take. Passes are spaced only while wake-ups come so often that one pass can serve the
// clients of several (see PassSpacing); a spaced pass begins no sooner than the interval after the
// previous one began, which adds at most that interval of latency.
class WsReactor {
 public:
  class Connection {
   public:
    virtual ~Connection() = default;
    virtual void onReadable() = 0;
    virtual void onWritable() = 0;
  };
  // onReady runs when connections are ready; it calls runPass, so that the front can write what the
  // pass queued once at its end. passInterval is the longest a pass is held back (0: never).
  WsReactor(boost::asio::io_context& io, std::chrono::microseconds passInterval,
            std::function<void()> onReady);
  ~WsReactor();

  // Watches fd for reading; the reactor keeps the connection alive until remove. False with errno
  // set when the kernel refuses.
  bool add(int fd, std::shared_ptr<Connection> connection);
  // Also watches fd for writing, or stops.
  void wantWrite(int fd, Connection& connection, bool on);
  // Stops watching fd; readiness already collected for it in this pass is dropped. The connection
  // is released once the current handler has returned.
  void remove(int fd, Connection& connection);
  // Handles every connection that is ready now.
  void runPass();
  // Stops watching, so that the loop can run out; connections still registered are released.
  void stop();

 private:
  void watch();
  void pass(PassSpacing::Clock::time_point start);

  int epoll_;
  boost::asio::posix::stream_descriptor watcher_;
  PassSpacing spacing_;
  boost::asio::steady_timer spacer_;
  std::function<void()> onReady_;
  std::unordered_map<Connection*, std::shared_ptr<Connection>> connections_;
  std::array<epoll_event, 256> ready_{};
  int readyCount_ = 0;
  int readyIndex_ = 0;
  int lastReady_ = 0;  // connections the latest pass found ready
  bool stopped_ = false;
  boost::asio::any_io_executor executor_;
};

}  // namespace server
