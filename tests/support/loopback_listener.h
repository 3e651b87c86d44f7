#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

namespace testing_support {

// A listening socket on 127.0.0.1 at a free port, with a thread that hands each accepted connection
// to `serve`, one at a time, and closes it afterwards. Every wait polls in short slices so that the
// destructor can stop the thread. Declare it after whatever `serve` uses: it starts serving at once
// and must stop before those go.
class LoopbackListener {
 public:
  explicit LoopbackListener(std::function<void(int client)> serve) : serve_(std::move(serve)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener_, 8) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      if (listener_ >= 0) ::close(listener_);
      throw std::runtime_error("loopback listener cannot listen");
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { acceptAll(); });
  }

  ~LoopbackListener() {
    stop_ = true;
    thread_.join();
    ::close(listener_);
  }

  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  unsigned short port() const { return port_; }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

  // Waits until `fd` has something to read; false once the listener is stopping.
  bool readable(int fd) const {
    pollfd entry{fd, POLLIN, 0};
    while (!stop_) {
      if (::poll(&entry, 1, 20) > 0) return true;
    }
    return false;
  }

 private:
  void acceptAll() {
    while (readable(listener_)) {
      const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      serve_(client);
      ::close(client);
    }
  }

  std::function<void(int client)> serve_;
  int listener_ = -1;
  unsigned short port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace testing_support
