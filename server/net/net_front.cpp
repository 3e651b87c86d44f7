#include "server/net/net_front.h"

#include <algorithm>
#include <boost/asio/post.hpp>

#include "server/net/http_session.h"
#include "server/net/ws_session.h"

namespace server {
namespace asio = boost::asio;
using asio::ip::tcp;
using boost::system::error_code;

namespace {

constexpr auto kStopGrace = std::chrono::milliseconds(2000);
constexpr auto kStopStep = std::chrono::milliseconds(50);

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
      executor_(io.get_executor()),
      reactor_(io, options_.passInterval, [this] {
        const Batch batch(*this);
        driver_.sync();  // once a pass: due timers run first, and every read in it is heard at this time
        reactor_.runPass();
      }) {}

NetFront::~NetFront() {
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
  if (ec) {
    *error =
        "cannot listen on " + options_.address + ":" + std::to_string(options_.port) + ": " + ec.message();
    return false;
  }
  port_ = acceptor_.local_endpoint().port();
  accept();
  sweepTimer_ = timers_.schedule(sweepPeriod(), [this] { sweep(); });
  return true;
}

void NetFront::accept() {
  acceptor_.async_accept([this](const error_code& ec, tcp::socket socket) {
    if (stopping_) return;
    if (!ec) {
      std::make_shared<HttpSession>(std::move(socket), *this)->start();
      prune(httpSessions_);
    } else if (ec == asio::error::no_descriptors) {
      log_.warn("net: out of file descriptors; refusing connections for now");
    }
    accept();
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

// Connections get a close frame; after a grace period any still open are cut, so that the loop runs out.
void NetFront::stop() {
  if (stopping_) return;
  stopping_ = true;
  error_code ignored;
  acceptor_.close(ignored);
  timers_.cancel(sweepTimer_);
  for (const auto& weak : std::vector(wsSessions_)) {
    if (auto session = weak.lock()) session->shutdown();
  }
  for (const auto& weak : std::vector(httpSessions_)) {
    if (auto session = weak.lock()) session->shutdown();
  }
  driver_.stop();
  awaitSessions(kStopGrace / kStopStep);
}

// The reactor watches until the last connection is gone, so that close frames still get out.
void NetFront::awaitSessions(int stepsLeft) {
  prune(wsSessions_);
  if (wsSessions_.empty()) return reactor_.stop();
  if (stepsLeft == 0) {
    for (const auto& weak : std::vector(wsSessions_)) {
      if (auto session = weak.lock()) session->shutdown();
    }
    return reactor_.stop();
  }
  grace_.expires_after(kStopStep);
  grace_.async_wait([this, stepsLeft](const error_code& ec) {
    if (!ec) awaitSessions(stepsLeft - 1);
  });
}

}  // namespace server
