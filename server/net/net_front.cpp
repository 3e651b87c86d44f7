#include "server/net/net_front.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <boost/asio/post.hpp>

#include "protocol/envelope.h"
#include "server/net/http_session.h"
#include "server/net/ws_session.h"

namespace server {
namespace asio = boost::asio;
using asio::ip::tcp;
using boost::system::error_code;

namespace {

constexpr auto kStopGrace = std::chrono::milliseconds(2000);
constexpr auto kStopStep = std::chrono::milliseconds(50);
// Out of descriptors, accepting again at once fails again at once: the loop would spin.
constexpr auto kAcceptPause = std::chrono::milliseconds(100);
// Descriptors kept free below the limit for the database, the log, the backend's mail files and
// the short-lived connections that are answered SERVER_FULL.
constexpr std::size_t kDescriptorReserve = 64;

constexpr std::size_t kSpareDescriptors = 4;
constexpr std::string_view kServerFullMessage = "the server is at its connection limit; retry later";

// The whole HTTP answer to a client refused while out of descriptors: it is written at once, with no
// session to read the request.
const std::string& serverFullAnswer() {
  static const std::string answer = [] {
    const std::string body = protocol::encodeError(0, protocol::ErrorCode::ServerFull, kServerFullMessage);
    return "HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json\r\nConnection: close\r\n"
           "Content-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
  }();
  return answer;
}

bool outOfDescriptors(const error_code& ec) {
  // By value alone (accept's errors are the system's): out of descriptors, even looking at the error's
  // category may fail.
  return ec.value() == EMFILE || ec.value() == ENFILE;
}

std::size_t connectionCapFor(std::size_t configured) {
  if (configured > 0) return configured;
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 100000;
  const auto files = static_cast<std::size_t>(limit.rlim_cur);
  return files > 2 * kDescriptorReserve ? files - kDescriptorReserve : files / 2;
}

template <class T>
void prune(std::vector<std::weak_ptr<T>>& sessions) {
  std::erase_if(sessions, [](const std::weak_ptr<T>& s) { return s.expired(); });
}

}  // namespace

NetFront::NetFront(asio::io_context& io, TimerQueue& timers, Services services, ServerLog& log,
                   Options options)
    : timers_(timers),
      services_(services),
      log_(log),
      options_(std::move(options)),
      driver_(io, timers),
      acceptor_(io),
      grace_(io),
      acceptPause_(io),
      operatorAcceptor_(io),
      executor_(io.get_executor()),
      reactor_(io, options_.passInterval, [this] {
        const auto start = std::chrono::steady_clock::now();
        {
          const Batch batch(*this);
          driver_.sync();  // once a pass: due timers run first, and every read in it is heard at this time
          reactor_.runPass();
        }
        passTime_.observe(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      }) {}

NetFront::~NetFront() {
  closeSpareDescriptors();
  timers_.cancel(sweepTimer_);
  driver_.stop();
}

bool NetFront::start(std::string* error) {
  error_code ec;
  const auto address = asio::ip::make_address(options_.address, ec);
  if (ec) {
    *error = "not an IP address: " + options_.address;
    return false;
  }
  const tcp::endpoint endpoint(address, options_.port);
  acceptor_.open(endpoint.protocol(), ec);
  if (!ec) acceptor_.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) acceptor_.bind(endpoint, ec);
  if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
  if (!ec) acceptor_.non_blocking(true, ec);
  if (ec) {
    *error =
        "cannot listen on " + options_.address + ":" + std::to_string(options_.port) + ": " + ec.message();
    return false;
  }
  port_ = acceptor_.local_endpoint().port();
  if (!startOperatorPort(error)) return false;
  maxConnections_ = connectionCapFor(options_.maxConnections);
  openSpareDescriptors();
  serverFullAnswer();  // made now: out of descriptors is no time to allocate and encode
  accept();
  sweepTimer_ = timers_.schedule(sweepPeriod(), [this] { sweep(); });
  return true;
}

// The operator pages on a port of their own, when the setting names one.
bool NetFront::startOperatorPort(std::string* error) {
  const std::string& where = options_.operatorListen;
  if (where.empty() || where == "off") return true;
  const std::size_t colon = where.rfind(':');
  error_code ec;
  const auto address = asio::ip::make_address(where.substr(0, colon == std::string::npos ? 0 : colon), ec);
  unsigned long port = 0;
  try {
    port = colon == std::string::npos ? 70000 : std::stoul(where.substr(colon + 1));
  } catch (const std::exception&) {
    port = 70000;
  }
  if (ec || port > 65535) {
    *error = "not an address:port for the operator pages: " + where;
    return false;
  }
  const tcp::endpoint endpoint(address, static_cast<unsigned short>(port));
  operatorAcceptor_.open(endpoint.protocol(), ec);
  if (!ec) operatorAcceptor_.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) operatorAcceptor_.bind(endpoint, ec);
  if (!ec) operatorAcceptor_.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    *error = "cannot listen on " + where + " for the operator pages: " + ec.message();
    return false;
  }
  operatorPort_ = operatorAcceptor_.local_endpoint().port();
  acceptOperator();
  return true;
}

void NetFront::acceptOperator() {
  operatorAcceptor_.async_accept([this](const error_code& ec, tcp::socket socket) {
    if (stopping_ || ec == asio::error::operation_aborted) return;
    if (ec) return pauseAccepting();
    if (tally_.total() < maxConnections_) {
      std::make_shared<HttpSession>(std::move(socket), *this, tally_.open(ConnectionTally::Kind::Http), false,
                                    true)
          ->start();
    }
    prune(httpSessions_);
    acceptOperator();
  });
}

bool NetFront::servesOperatorPages(bool onOperatorPort) const {
  if (options_.operatorListen == "off") return false;
  return onOperatorPort == !options_.operatorListen.empty();
}

std::string NetFront::metricsText() const {
  using Kind = ConnectionTally::Kind;
  std::string out = "# HELP ludo_connections Open connections by service.\n# TYPE ludo_connections gauge\n";
  const std::pair<Kind, const char*> kinds[] = {{Kind::Http, "http"},
                                                {Kind::Rooms, "rooms"},
                                                {Kind::Chat, "chat"},
                                                {Kind::Backend, "backend"},
                                                {Kind::Refused, "refused"}};
  for (const auto& [kind, name] : kinds) {
    out += "ludo_connections{service=\"" + std::string(name) + "\"} " + std::to_string(tally_.count(kind)) +
           "\n";
  }
  out +=
      "# HELP ludo_connection_cap Open connections beyond which new ones are refused.\n"
      "# TYPE ludo_connection_cap gauge\nludo_connection_cap " +
      std::to_string(maxConnections_) + "\n";
  out +=
      "# HELP ludo_hash_queue_length Sign-ins waiting for a password-hashing thread.\n"
      "# TYPE ludo_hash_queue_length gauge\nludo_hash_queue_length " +
      std::to_string(services_.backend.hashQueueLength()) + "\n";
  out +=
      "# HELP ludo_refusals_total Refused requests and connections by service and code.\n"
      "# TYPE ludo_refusals_total counter\n";
  for (const auto& [kind, count] : log_.refusalCounts()) {
    out += "ludo_refusals_total{kind=\"" + kind + "\"} " + std::to_string(count) + "\n";
  }
  passTime_.render(out, "ludo_pass_seconds", "Time of one loop pass over the ready WebSocket clients.");
  services_.backend.latency().render(out, "ludo_backend_request_seconds",
                                     "Time from a backend request's arrival to its answer.");
  if (moreMetrics_) moreMetrics_(out);
  return out;
}

// A connection over the cap is still read and answered, so that the client hears why; when many
// such wait at once, further ones are answered at once without being read.
void NetFront::accept() {
  acceptor_.async_accept([this](const error_code& ec, tcp::socket socket) {
    if (stopping_) return;
    if (outOfDescriptors(ec)) return outOfDescriptorsNow();  // first: nothing else is safe to do then
    if (ec == asio::error::operation_aborted) return;
    if (ec) {
      log_.refused("net accept", "net: cannot accept connections (" + ec.message() + "); pausing for " +
                                     std::to_string(kAcceptPause.count()) + " ms");
      return pauseAccepting();
    }
    const std::size_t refusing = tally_.count(ConnectionTally::Kind::Refused);
    if (tally_.total() - refusing < maxConnections_) {
      std::make_shared<HttpSession>(std::move(socket), *this, tally_.open(ConnectionTally::Kind::Http), false)
          ->start();
    } else {
      log_.refused("net full",
                   "net: refused a connection at the connection cap of " + std::to_string(maxConnections_));
      if (refusing < maxRefusing_) {
        std::make_shared<HttpSession>(std::move(socket), *this, tally_.open(ConnectionTally::Kind::Refused),
                                      true)
            ->start();
      } else {
        refuseAtOnce(socket);
      }
    }
    prune(httpSessions_);
    accept();
  });
}

// The first time, the spare descriptors are let go and the cap comes down to the connections open
// now, so that the descriptors stay enough for refusing the rest; after that, accepting pauses.
void NetFront::outOfDescriptorsNow() {
  if (spareDescriptors_.empty()) {
    log_.refused("net descriptors", "net: out of file descriptors; pausing accepts for " +
                                        std::to_string(kAcceptPause.count()) + " ms");
    return pauseAccepting();
  }
  closeSpareDescriptors();
  const std::size_t open = tally_.total() - tally_.count(ConnectionTally::Kind::Refused);
  maxConnections_ = std::min(maxConnections_, open);
  maxRefusing_ = 0;
  log_.warn("net: out of file descriptors with " + std::to_string(open) +
            " connections open; the connection cap is now " + std::to_string(maxConnections_) +
            " (raise the descriptor limit or lower max-connections)");
  accept();
}

// Writes the SERVER_FULL answer without reading the request and closes; reading what has arrived
// first keeps the close from resetting the connection before the client reads the answer.
void NetFront::refuseAtOnce(tcp::socket& socket) {
  const int fd = socket.native_handle();
  std::array<char, 4096> ignored{};
  while (::recv(fd, ignored.data(), ignored.size(), MSG_DONTWAIT) > 0) {
  }
  const std::string& answer = serverFullAnswer();
  [[maybe_unused]] const ssize_t sent = ::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  ::shutdown(fd, SHUT_WR);
}

void NetFront::openSpareDescriptors() {
  while (spareDescriptors_.size() < kSpareDescriptors) {
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    spareDescriptors_.push_back(fd);
  }
}

void NetFront::closeSpareDescriptors() {
  for (int fd : spareDescriptors_) ::close(fd);
  spareDescriptors_.clear();
}

void NetFront::pauseAccepting() {
  acceptPause_.expires_after(kAcceptPause);
  acceptPause_.async_wait([this](const error_code& ec) {
    if (!ec && !stopping_) accept();
  });
}

// Outside a batch, one posted handler per loop pass writes for every session that queued output in
// it, instead of one handler per session. Sessions marked while it runs wait for the next pass.
void NetFront::scheduleFlush(std::shared_ptr<WsSession> session) {
  flushList_->sessions.push_back(std::move(session));
  if (batchDepth_ > 0 || flushList_->posted) return;
  flushList_->posted = true;
  asio::post(executor_, [list = flushList_] {
    list->posted = false;
    std::vector<std::shared_ptr<WsSession>> sessions;
    sessions.swap(list->sessions);
    for (const auto& s : sessions) s->flushScheduled();
  });
}

// A failed write can end a session, and its leave makes others send: those are written too.
void NetFront::flushAll() {
  std::vector<std::shared_ptr<WsSession>> sessions;
  while (!flushList_->sessions.empty()) {
    sessions.swap(flushList_->sessions);
    for (const auto& s : sessions) s->flushScheduled();
    sessions.clear();
  }
}

ConnectionTally::Kind NetFront::kindFor(std::string_view path) {
  if (path == "/rooms") return ConnectionTally::Kind::Rooms;
  if (path == "/chat") return ConnectionTally::Kind::Chat;
  return ConnectionTally::Kind::Backend;
}

FrameService* NetFront::serviceFor(std::string_view path) {
  if (path == "/rooms") return &services_.rooms;
  if (path == "/chat") return &services_.chat;
  if (path == "/backend") return &services_.backendFrames;
  return nullptr;
}

// Idle clients get a ping, silent ones are dropped. Clients that arrived together fall silent
// together; a sweep every twentieth of the ping interval spreads their pings over the moments they
// became due, where a coarse sweep would ping thousands in one pass and hold up every relay behind
// those writes.
void NetFront::sweep() {
  const TimerQueue::Duration now = timers_.now();
  log_.writeDueSummaries();
  prune(wsSessions_);
  const auto sessions = wsSessions_;  // a sweep may end sessions
  for (const auto& weak : sessions) {
    if (auto session = weak.lock()) session->sweep(now);
  }
  sweepTimer_ = timers_.schedule(sweepPeriod(), [this] { sweep(); });
}

TimerQueue::Duration NetFront::sweepPeriod() const {
  return std::chrono::duration_cast<TimerQueue::Duration>(options_.pingInterval) / 20;
}

// HTTP requests in flight are answered first, each on a connection that closes after it; then the
// WebSocket clients get their close frame; after a grace period any still open are cut.
void NetFront::stop(std::function<void()> stopped) {
  if (stopping_) return stopNow();
  stopping_ = true;
  stopped_ = std::move(stopped);
  error_code ignored;
  acceptor_.close(ignored);
  operatorAcceptor_.close(ignored);
  acceptPause_.cancel();
  for (const auto& weak : std::vector(httpSessions_)) {
    if (auto session = weak.lock()) session->shutdown();
  }
  drainUntil_ = std::chrono::steady_clock::now() + options_.drainTimeout;
  awaitRequests();
}

void NetFront::awaitRequests() {
  prune(httpSessions_);
  const bool answering = std::any_of(httpSessions_.begin(), httpSessions_.end(), [](const auto& weak) {
    const auto session = weak.lock();
    return session && session->answering();
  });
  if (!answering || std::chrono::steady_clock::now() >= drainUntil_) return closeWebSockets();
  grace_.expires_after(kStopStep);
  grace_.async_wait([this](const error_code& ec) {
    if (!ec) awaitRequests();
  });
}

void NetFront::closeWebSockets() {
  timers_.cancel(sweepTimer_);
  for (const auto& weak : std::vector(wsSessions_)) {
    if (auto session = weak.lock()) session->shutdown();
  }
  for (const auto& weak : std::vector(httpSessions_)) {
    if (auto session = weak.lock()) session->cut();
  }
  driver_.stop();
  awaitSessions(kStopGrace / kStopStep);
}

// The reactor watches until the last connection is gone, so that close frames still get out.
void NetFront::awaitSessions(int stepsLeft) {
  prune(wsSessions_);
  if (wsSessions_.empty()) return stopped();
  if (stepsLeft == 0) return stopNow();
  grace_.expires_after(kStopStep);
  grace_.async_wait([this, stepsLeft](const error_code& ec) {
    if (!ec) awaitSessions(stepsLeft - 1);
  });
}

void NetFront::stopNow() {
  grace_.cancel();
  timers_.cancel(sweepTimer_);
  for (const auto& weak : std::vector(httpSessions_)) {
    if (auto session = weak.lock()) session->cut();
  }
  for (const auto& weak : std::vector(wsSessions_)) {
    if (auto session = weak.lock()) session->cut();
  }
  driver_.stop();
  stopped();
}

void NetFront::stopped() {
  reactor_.stop();
  if (auto done = std::exchange(stopped_, {})) done();
}

}  // namespace server
