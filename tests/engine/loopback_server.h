#pragma once

#include <sys/socket.h>

#include <map>
#include <string>

#include "support/loopback_listener.h"

namespace engine_test {

// A tiny HTTP server on 127.0.0.1 with a free port, one connection at a time,
// answering each path with a fixed raw response. The path "/hold" never
// answers: it keeps the connection open until the server stops.
class LoopbackServer {
 public:
  explicit LoopbackServer(std::map<std::string, std::string> routes) : routes_(std::move(routes)) {}

  std::string url(const std::string& path) const { return listener_.url(path); }

  static std::string ok(const std::string& body) {
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
  }

 private:
  void answer(int client) {
    std::string request;
    char buffer[2048];
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 16384 && listener_.readable(client)) {
      ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
      if (n <= 0) return;
      request.append(buffer, std::size_t(n));
    }
    std::size_t start = request.find(' ') + 1;
    std::string path = request.substr(start, request.find(' ', start) - start);
    if (path == "/hold") {
      while (listener_.readable(client) && ::recv(client, buffer, sizeof buffer, 0) > 0) {
      }
      return;
    }
    auto it = routes_.find(path);
    std::string response =
        it != routes_.end()
            ? it->second
            : "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot found";
    for (std::size_t sent = 0; sent < response.size();) {
      ssize_t n = ::send(client, response.data() + sent, response.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return;
      sent += std::size_t(n);
    }
  }

  std::map<std::string, std::string> routes_;
  testing_support::LoopbackListener listener_{[this](int client) { answer(client); }};
};

}  // namespace engine_test
