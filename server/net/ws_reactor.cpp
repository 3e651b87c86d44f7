/*
 * Serves many sockets through one epoll descriptor, which Asio watches as a single readable
 * object. A wake-up in watch() leads to pass(), at once or after the delay spacing_ asks for;
 * pass() runs onReady_ and then watches again. runPass() has to be called from within onReady_ for
 * its count of ready connections to reach spacing_.
 */
#include "server/net/ws_reactor.h"

#include <algorithm>
#include <boost/asio/post.hpp>
#include <cerrno>
#include <system_error>

namespace server {
namespace asio = boost::asio;

namespace {

int openEpoll() {
  const int fd = epoll_create1(EPOLL_CLOEXEC);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "epoll_create1");
  return fd;
}

}  // namespace

WsReactor::WsReactor(asio::io_context& io, std::chrono::microseconds passInterval,
                     std::function<void()> onReady)
    : epoll_(openEpoll()),
      watcher_(io, epoll_),
      spacing_(passInterval),
      spacer_(io),
      onReady_(std::move(onReady)),
      executor_(io.get_executor()) {
  watch();
}

// The watcher owns the epoll descriptor and closes it.
WsReactor::~WsReactor() = default;

bool WsReactor::add(int fd, std::shared_ptr<Connection> connection) {
  epoll_event ev{};
  ev.events = EPOLLIN | EPOLLRDHUP;
  // epoll holds only the raw pointer; the shared_ptr in connections_ keeps it valid until remove()
  // or stop().
  ev.data.ptr = connection.get();
  if (epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &ev) != 0) return false;
  Connection* key = connection.get();
  connections_.emplace(key, std::move(connection));
  return true;
}

void WsReactor::wantWrite(int fd, Connection& connection, bool on) {
  epoll_event ev{};
  // EPOLL_CTL_MOD replaces the whole event set, so the read events are named again.
  ev.events = EPOLLIN | EPOLLRDHUP | (on ? EPOLLOUT : 0u);
  ev.data.ptr = &connection;
  epoll_ctl(epoll_, EPOLL_CTL_MOD, fd, &ev);
}

void WsReactor::remove(int fd, Connection& connection) {
  epoll_event ignored{};
  epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, &ignored);
  // Starts at the entry being served, so a connection removed in its own onWritable() gets no
  // onReadable() after it.
  for (int i = readyIndex_; i < readyCount_; ++i) {
    if (ready_[i].data.ptr == &connection) ready_[i].data.ptr = nullptr;
  }
  auto found = connections_.find(&connection);
  if (found == connections_.end()) return;
  // The connection may be the caller: it goes when the loop next runs a handler.
  asio::post(executor_, [released = std::move(found->second)] {});
  connections_.erase(found);
}

void WsReactor::runPass() {
  // The zero timeout keeps the loop from blocking. Sockets that do not fit in ready_ stay ready in
  // epoll and wake the watcher again.
  readyCount_ = epoll_wait(epoll_, ready_.data(), static_cast<int>(ready_.size()), 0);
  for (readyIndex_ = 0; readyIndex_ < readyCount_; ++readyIndex_) {
    const epoll_event& ev = ready_[readyIndex_];
    if (ev.data.ptr == nullptr) continue;
    auto* connection = static_cast<Connection*>(ev.data.ptr);
    if ((ev.events & EPOLLOUT) != 0) connection->onWritable();
    // Errors and hang-ups also go to onReadable().
    if ((ev.events & ~EPOLLOUT) != 0 && ready_[readyIndex_].data.ptr != nullptr) connection->onReadable();
  }
  lastReady_ = std::max(readyCount_, 0);
  readyCount_ = 0;
  readyIndex_ = 0;
}

void WsReactor::stop() {
  // Keeps watch() from waiting again when stop() is called from inside a pass.
  stopped_ = true;
  boost::system::error_code ignored;
  watcher_.cancel(ignored);
  spacer_.cancel();
  for (auto& [key, connection] : connections_) asio::post(executor_, [released = std::move(connection)] {});
  connections_.clear();
}

void WsReactor::watch() {
  if (stopped_) return;
  watcher_.async_wait(asio::posix::stream_descriptor::wait_read, [this](const boost::system::error_code& ec) {
    if (ec) return;  // the loop is going away
    const auto now = PassSpacing::Clock::now();
    const auto due = spacing_.nextPassAt(now);
    if (due <= now) return pass(now);
    // With an interval of 500 us, a wake-up 200 us after the last pass began waits 300 us more.
    // The watcher is not armed meanwhile, so only one pass is pending.
    spacer_.expires_at(due);
    spacer_.async_wait([this](const boost::system::error_code& e) {
      if (!e) pass(PassSpacing::Clock::now());
    });
  });
}

void WsReactor::pass(PassSpacing::Clock::time_point start) {
  // Cleared first, so that an onReady_ that makes no runPass() counts as nothing ready.
  lastReady_ = 0;
  onReady_();
  spacing_.passed(start, lastReady_);
  watch();
}

}  // namespace server
