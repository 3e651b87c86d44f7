#pragma once

// A real ludo-server process on a free loopback port, and blocking clients that speak to it over
// real sockets: WebSocket on /rooms, /chat and /backend, and HTTP POST /backend/<op>.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/json.hpp>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "protocol/envelope.h"

namespace server::test {

namespace json = boost::json;
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;

// Sets how long a blocking read may wait on s, so that a test never hangs on a quiet server.
inline void setReadTimeout(asio::ip::tcp::socket& s, std::chrono::milliseconds timeout) {
  timeval tv{static_cast<time_t>(timeout.count() / 1000),
             static_cast<suseconds_t>((timeout.count() % 1000) * 1000)};
  ::setsockopt(s.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

// How long a client here waits for the server before the test fails: far beyond what a passing run
// needs on a loaded machine, yet a failing run ends instead of hanging.
inline constexpr std::chrono::seconds kServerDeadline{25};

// Runs io until done holds; past the deadline, fails the test naming what it waited for and closes
// the socket, which ends the work. A blocking read cannot be bounded like this: asio waits out a
// SO_RCVTIMEO by polling again, without end.
inline bool finishWithin(asio::io_context& io, asio::ip::tcp::socket& socket, const bool& done,
                         const std::string& what) {
  io.restart();
  io.run_for(kServerDeadline);
  if (done) return true;
  ADD_FAILURE() << "no " << what << " from the server within " << kServerDeadline.count() << " s";
  boost::system::error_code ignored;
  socket.close(ignored);
  io.restart();
  io.run();
  return false;
}

// ludo-server started with the given flags and a fresh data folder; its log is collected. maxFiles,
// when given, is the process's limit of open descriptors.
class ServerProcess {
 public:
  explicit ServerProcess(std::vector<std::string> flags, rlim_t maxFiles = 0) {
    dataDir_ = std::filesystem::temp_directory_path() /
               ("ludo-loopback-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++));
    std::filesystem::remove_all(dataDir_);
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(fds[1], 2);
      ::close(fds[0]);
      if (maxFiles > 0) {
        const rlimit limit{maxFiles, maxFiles};
        ::setrlimit(RLIMIT_NOFILE, &limit);
      }
      std::vector<std::string> args{LUDO_SERVER_BINARY, "--data", dataDir_.string(), "--port", "0"};
      args.insert(args.end(), flags.begin(), flags.end());
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(fds[1]);
    reader_ = std::thread([this, fd = fds[0]] { collect(fd); });
    const std::string line = waitForLine("listening on");
    const auto colon = line.rfind(':');
    port_ = static_cast<unsigned short>(std::stoi(line.substr(colon + 1)));
  }
  ~ServerProcess() {
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (reader_.joinable()) reader_.join();
    std::filesystem::remove_all(dataDir_);
  }

  unsigned short port() const { return port_; }
  pid_t pid() const { return pid_; }
  const std::filesystem::path& dataDir() const { return dataDir_; }

  // The first log line containing needle, waiting for it up to the timeout (empty when none came).
  std::string waitForLine(const std::string& needle,
                          std::chrono::seconds timeout = std::chrono::seconds(10)) {
    std::unique_lock lock(mutex_);
    std::string found;
    changed_.wait_for(lock, timeout, [&] {
      for (const std::string& l : lines_) {
        if (l.find(needle) == std::string::npos) continue;
        found = l;
        return true;
      }
      return closed_;
    });
    return found;
  }
  std::vector<std::string> lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  // Stops and continues the server's process, so that work piles up for its loop's next wake-up.
  void pause() { ::kill(pid_, SIGSTOP); }
  void resume() { ::kill(pid_, SIGCONT); }
  // Sends SIGTERM and returns the exit status.
  int terminate() {
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    exited_ = true;
    if (reader_.joinable()) reader_.join();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  static int& counter() {
    static int n = 0;
    return n;
  }
  void collect(int fd) {
    std::string pending;
    char buf[4096];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) {
      pending.append(buf, static_cast<std::size_t>(n));
      std::lock_guard lock(mutex_);
      for (std::size_t eol; (eol = pending.find('\n')) != std::string::npos; pending.erase(0, eol + 1)) {
        lines_.push_back(pending.substr(0, eol));
      }
      changed_.notify_all();
    }
    ::close(fd);
    std::lock_guard lock(mutex_);
    closed_ = true;
    changed_.notify_all();
  }

  std::filesystem::path dataDir_;
  pid_t pid_ = -1;
  bool exited_ = false;
  unsigned short port_ = 0;
  std::thread reader_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> lines_;
  bool closed_ = false;
};

struct HttpAnswer {
  unsigned status = 0;
  json::object body;
};

inline HttpAnswer httpRequest(unsigned short port, http::verb verb, const std::string& target,
                              const std::string& body, const std::string& session = {}) {
  asio::io_context io;
  asio::ip::tcp::socket socket(io);
  socket.connect({asio::ip::make_address("127.0.0.1"), port});
  http::request<http::string_body> req(verb, target, 11);
  req.set(http::field::host, "127.0.0.1");
  req.set(http::field::content_type, "application/json");
  if (!session.empty()) req.set("X-Session", session);
  req.body() = body;
  req.prepare_payload();
  beast::flat_buffer buffer;
  http::response<http::string_body> res;
  boost::system::error_code ec;
  bool done = false;
  http::async_write(socket, req, [&](boost::system::error_code written, std::size_t) {
    if (written) {
      ec = written;
      done = true;
      return;
    }
    http::async_read(socket, buffer, res, [&](boost::system::error_code read, std::size_t) {
      ec = read;
      done = true;
    });
  });
  if (!finishWithin(io, socket, done, "answer to " + target)) ec = asio::error::timed_out;
  if (ec) throw boost::system::system_error(ec, target);
  HttpAnswer answer{res.result_int(), {}};
  json::value v = json::parse(res.body(), ec);
  if (!ec && v.is_object()) answer.body = v.as_object();
  return answer;
}

inline HttpAnswer backendCall(unsigned short port, const std::string& op, const json::object& body,
                              const std::string& session = {}) {
  return httpRequest(port, http::verb::post, "/backend/" + op, json::serialize(body), session);
}

// A blocking WebSocket client; pushes that arrive while waiting for a reply are kept in order.
class WsClient {
 public:
  WsClient(unsigned short port, const std::string& path) : ws_(io_) {
    ws_.next_layer().connect({asio::ip::make_address("127.0.0.1"), port});
    boost::system::error_code ec;
    bool done = false;
    ws_.async_handshake("127.0.0.1", path, [&](boost::system::error_code shaken) {
      ec = shaken;
      done = true;
    });
    if (!finishWithin(io_, ws_.next_layer(), done, "handshake on " + path)) ec = asio::error::timed_out;
    if (ec) throw boost::system::system_error(ec, path);
  }

  void sendRaw(const std::string& frame) { ws_.write(asio::buffer(frame)); }
  void send(std::string_view op, const json::object& body, std::int64_t id = 0) {
    sendRaw(protocol::encodeRequest({std::string(op), id, body, {}}));
  }
  // The next frame, or nothing when the connection closed or stayed quiet too long (a test failure).
  std::optional<protocol::ServerFrame> next() {
    beast::flat_buffer buffer;
    boost::system::error_code ec;
    bool done = false;
    ws_.async_read(buffer, [&](boost::system::error_code read, std::size_t) {
      ec = read;
      done = true;
    });
    if (!finishWithin(io_, ws_.next_layer(), done, "frame")) ec = asio::error::timed_out;
    if (ec) {
      closedBy_ = ec;
      return std::nullopt;
    }
    auto frame = protocol::decodeServerFrame(beast::buffers_to_string(buffer.data()));
    EXPECT_TRUE(frame.ok()) << frame.error().message;
    if (!frame.ok()) return std::nullopt;
    return frame.value();
  }
  protocol::Reply call(std::string_view op, const json::object& body = {}) {
    const std::int64_t id = nextId_++;
    send(op, body, id);
    return replyTo(id);
  }
  protocol::Reply replyTo(std::int64_t id) {
    while (auto f = next()) {
      if (auto* r = std::get_if<protocol::Reply>(&*f); r != nullptr && r->re == id) return *r;
      if (auto* r = std::get_if<protocol::Reply>(&*f); r != nullptr) replies_.push_back(*r);
      if (auto* p = std::get_if<protocol::Push>(&*f)) pushes_.push_back(*p);
    }
    return {id, false, {}, "NO_REPLY", closedBy_.message()};
  }
  // The next push named ev (earlier ones of other names are kept), or nothing.
  std::optional<json::object> push(std::string_view ev) {
    for (auto it = pushes_.begin(); it != pushes_.end(); ++it) {
      if (it->ev == ev) {
        json::object body = it->body;
        pushes_.erase(it);
        return body;
      }
    }
    while (auto f = next()) {
      if (auto* p = std::get_if<protocol::Push>(&*f)) {
        if (p->ev == ev) return p->body;
        pushes_.push_back(*p);
      } else {
        replies_.push_back(std::get<protocol::Reply>(*f));
      }
    }
    return std::nullopt;
  }
  // The next unanswered reply that carried no request id ("re":0).
  std::optional<protocol::Reply> unsolicited() {
    for (auto it = replies_.begin(); it != replies_.end(); ++it) {
      if (it->re == 0) {
        protocol::Reply r = *it;
        replies_.erase(it);
        return r;
      }
    }
    while (auto f = next()) {
      if (auto* r = std::get_if<protocol::Reply>(&*f); r != nullptr && r->re == 0) return *r;
      if (auto* p = std::get_if<protocol::Push>(&*f)) pushes_.push_back(*p);
    }
    return std::nullopt;
  }
  // Reads until the server closes; its close reason.
  websocket::close_reason awaitClose() {
    while (next()) {
    }
    return ws_.reason();
  }
  boost::system::error_code closedBy() const { return closedBy_; }
  websocket::stream<asio::ip::tcp::socket>& stream() { return ws_; }

 private:
  asio::io_context io_;
  websocket::stream<asio::ip::tcp::socket> ws_;
  std::vector<protocol::Push> pushes_;
  std::vector<protocol::Reply> replies_;
  boost::system::error_code closedBy_;
  std::int64_t nextId_ = 1;
};

// The room service's application id the test servers know.
inline constexpr const char* kRoomApp = "5d3c0b7e-6f1a-4c2e-9b8d-2a7f4e1c9a01";

struct Player {
  std::string id;
  std::string ticket;
  std::string token;
};

// A room-service token for a signed-in player, from the backend at `port` over HTTP.
inline std::string roomToken(unsigned short port, const Player& p) {
  const HttpAnswer token = backendCall(port, "GetRoomServiceToken", {{"applicationId", kRoomApp}}, p.ticket);
  EXPECT_EQ(token.body.at("ok"), true) << json::serialize(token.body);
  return std::string(token.body.at("body").at("token").as_string());
}

// A guest account and its room-service token, from the backend over HTTP.
inline Player signUp(unsigned short port, const std::string& customId) {
  const HttpAnswer login = backendCall(port, "LoginWithCustomID", {{"customId", customId}});
  EXPECT_EQ(login.status, 200u);
  EXPECT_EQ(login.body.at("ok"), true) << json::serialize(login.body);
  const json::object& body = login.body.at("body").as_object();
  Player p{
      std::string(body.at("playerId").as_string()), std::string(body.at("sessionTicket").as_string()), {}};
  p.token = roomToken(port, p);
  return p;
}

// The Authenticate request of a signed-up player, for the room service or another application.
inline json::object auth(const Player& p, const char* app = kRoomApp) {
  return {{"appId", app},
          {"gameVersion", "1.0_com.ludo.qorvi.new2020"},
          {"userId", p.id},
          {"username", p.id},
          {"Token", p.token}};
}

}  // namespace server::test
