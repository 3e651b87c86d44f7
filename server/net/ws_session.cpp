#include "server/net/ws_session.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <boost/asio/post.hpp>
#include <cerrno>
#include <cstring>

#include "protocol/envelope.h"
#include "protocol/limits.h"
#include "server/net/net_front.h"
#include "server/net/ws_frame_writer.h"

namespace server {
namespace asio = boost::asio;

namespace {

constexpr std::size_t kHardMessageLimit = 1 << 20;  // beyond this a message is not even skipped
constexpr std::uint16_t kCloseNormal = 1000;
constexpr std::uint16_t kCloseGoingAway = 1001;
constexpr std::uint16_t kClosePolicy = 1008;
constexpr std::uint16_t kCloseByService = 4000;  // the service ended the connection; the reason says why
constexpr auto kClosingGrace = std::chrono::seconds(5);

double seconds(TimerQueue::Duration d) { return std::chrono::duration<double>(d).count(); }

bool wouldBlock() { return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR; }

// Takes the descriptor out of Asio's hands: the front's reactor watches it from now on.
int adopt(asio::ip::tcp::socket& socket) {
  boost::system::error_code ec;
  const int fd = socket.release(ec);
  if (ec) return -1;  // already closed: watching it fails, and the session ends at its start
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  const int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return fd;
}

}  // namespace

WsSession::WsSession(asio::ip::tcp::socket socket, FrameService& service, NetFront& front,
                     ConnectionTally::Ticket ticket, std::string address, bool needsAuthentication)
    : fd_(adopt(socket)),
      service_(service),
      front_(front),
      ticket_(std::move(ticket)),
      address_(std::move(address)),
      parser_(service.maxFrameBytes(), kHardMessageLimit),
      awaitingAuthentication_(needsAuthentication) {}

WsSession::~WsSession() {
  if (fd_ >= 0) ::close(fd_);
}

void WsSession::start(std::string handshakeResponse, std::string_view early) {
  // Reading the clock runs due timers, the front's sweep among them: a session it already tracked
  // would look silent since the server started, and be dropped before it began.
  lastHeard_ = front_.now();
  upgradedAt_ = lastHeard_;
  if (awaitingAuthentication_) {
    const double rate = front_.options().messageRate;
    const double burst = front_.options().messageBurst;
    messages_ = TokenBucket(rate, burst, seconds(upgradedAt_));
    strikes_ = TokenBucket(rate, burst, seconds(upgradedAt_));
  }
  front_.track(shared_from_this());
  slot_ = &service_.attach(*this);
  watched_ = front_.reactor().add(fd_, shared_from_this());
  if (!watched_) {
    front_.log().warn("net: cannot watch a connection: " + std::string(std::strerror(errno)));
    return finish();
  }
  write(handshakeResponse);
  if (!early.empty() && !finished_) {
    std::string copy(early);
    feed(copy.data(), copy.size());
  }
}

// ---- what the core sends

void WsSession::send(const Frame& frame) {
  if (finished_ || closeSent_) return;
  queuedBytes_ += frame->size();
  if (queuedBytes_ > front_.options().maxQueuedBytes) {
    front_.log().warn("net: dropping a client that does not read (" + std::to_string(queuedBytes_) +
                      " bytes queued)");
    closeSent_ = true;  // nothing more is queued; the core hears of the drop after its current call
    asio::post(front_.executor(), [self = shared_from_this()] { self->finish(); });
    return;
  }
  queue_.push_back(frame);
  scheduleFlush();
}

// The core has already let this client go; what is queued still goes out, then the close frame.
// The core hears of the detach after its current call.
void WsSession::close(std::string_view reason) {
  sendClose(kCloseByService, reason);
  asio::post(front_.executor(), [self = shared_from_this()] { self->detach(); });
}

// ---- reading

// Level-triggered: one read per pass; whatever it left is reported again in the next.
void WsSession::onReadable() {
  if (finished_) return;
  static thread_local std::array<char, 64 * 1024> buffer;
  const ssize_t n = ::recv(fd_, buffer.data(), buffer.size(), 0);
  if (n < 0 && wouldBlock()) return;
  if (n <= 0) return finish();  // end of stream or a broken connection
  lastHeard_ = front_.lastNow();
  feed(buffer.data(), static_cast<std::size_t>(n));
}

// After our close frame the client's remaining bytes are read and dropped until it closes too.
void WsSession::feed(char* data, std::size_t size) {
  if (slot_ == nullptr) return;
  parser_.consume(data, size, *this);
}

void WsSession::onMessage(std::string_view payload) {
  if (slot_ != nullptr && admitMessage()) service_.receive(*slot_, payload);
}

// A message past the rate is answered without reaching the service; one that a client sends at
// many times the rate, long enough to use up its strikes, ends the connection.
bool WsSession::admitMessage() {
  const double now = seconds(front_.lastNow());
  if (messages_.take(now)) return true;
  if (!strikes_.take(now)) {
    front_.log().refused("net flood", "net: dropping a client that keeps sending past its message rate");
    sendClose(kClosePolicy, "too many messages");
    detach();
    return false;
  }
  send(makeFrame(protocol::encodeError(0, protocol::ErrorCode::RateLimited, "too many messages; slow down")));
  return false;
}

void WsSession::onOversized(std::size_t bytes) {
  if (slot_ != nullptr) service_.receiveOversized(*slot_, bytes);
}

void WsSession::onPing(std::string_view payload) {
  pong_ = std::make_unique<std::string>(payload);
  scheduleFlush();
}

void WsSession::onClose(std::uint16_t code) {
  sendClose(code == 1005 || code == 1006 || code == 1015 ? kCloseNormal : code, "");
  detach();
}

void WsSession::onProtocolError(std::uint16_t code, std::string_view why) {
  front_.log().refused("net protocol",
                       "net: closing a connection that broke the WebSocket rules: " + std::string(why));
  sendClose(code, why);
  detach();
}

// ---- writing

void WsSession::scheduleFlush() {
  if (writing_ || flushPosted_ || finished_) return;
  flushPosted_ = true;
  front_.scheduleFlush(shared_from_this());
}

void WsSession::flushScheduled() {
  flushPosted_ = false;
  flush();
}

// Everything queued leaves in one write, gathered in a buffer kept by the loop rather than a new
// string each time. (Sending a lone frame from the shared frame itself, with its header as a second
// piece, measured no cheaper: the copy is of a hundred bytes.)
void WsSession::flush() {
  if (writing_ || finished_) return;
  static thread_local std::string out;
  out.clear();
  if (pong_) appendWsFrame(out, WsOpcode::Pong, *pong_);
  if (pingDue_) appendWsFrame(out, WsOpcode::Ping, {});
  for (const Frame& frame : queue_) appendWsFrame(out, WsOpcode::Text, *frame);
  if (closeFrame_) out += *closeFrame_;
  pong_.reset();
  pingDue_ = false;
  closeFrame_.reset();
  std::vector<Frame>().swap(queue_);
  queuedBytes_ = 0;
  if (out.empty()) return;
  write(out);
  if (out.capacity() > 64 * 1024) std::string().swap(out);  // a burst's buffer is not kept for ever
}

// What fits in the socket's buffer goes out at once; only a remainder waits for the socket to
// become writable.
void WsSession::write(std::string_view out) {
  ssize_t n = ::send(fd_, out.data(), out.size(), MSG_NOSIGNAL);
  if (n < 0) {
    if (!wouldBlock()) return finish();
    n = 0;
  }
  if (static_cast<std::size_t>(n) == out.size()) {
    afterWrite();
    return;
  }
  out_.assign(out.substr(static_cast<std::size_t>(n)));
  writing_ = true;
  front_.reactor().wantWrite(fd_, *this, true);
}

void WsSession::onWritable() {
  if (finished_ || !writing_) return;
  const ssize_t n = ::send(fd_, out_.data(), out_.size(), MSG_NOSIGNAL);
  if (n < 0) {
    if (!wouldBlock()) finish();
    return;
  }
  out_.erase(0, static_cast<std::size_t>(n));
  if (!out_.empty()) return;
  std::string().swap(out_);
  writing_ = false;
  front_.reactor().wantWrite(fd_, *this, false);
  if (afterWrite()) flush();
}

// After our close frame is out the sending side is shut; false then, as nothing more may be sent.
bool WsSession::afterWrite() {
  if (!closeSent_ || closeFrame_) return true;
  ::shutdown(fd_, SHUT_WR);
  if (front_.stopping()) finish();
  return false;
}

// Queues a close frame after whatever is queued; nothing is sent after it.
void WsSession::sendClose(std::uint16_t code, std::string_view reason) {
  if (closeSent_ || finished_) return;
  closeSent_ = true;
  closingSince_ = front_.lastNow();
  closeFrame_ = std::make_unique<std::string>();
  appendWsFrame(*closeFrame_, WsOpcode::Close, wsClosePayload(code, reason));
  scheduleFlush();
}

// ---- the front's care

void WsSession::sweep(TimerQueue::Duration now) {
  if (finished_) return;
  if (closeSent_) {
    if (now - closingSince_ > kClosingGrace) finish();
    return;
  }
  if (awaitingAuthentication_ && now - upgradedAt_ > front_.options().authDeadline) {
    front_.log().refused("net auth deadline", "net: closing a connection that did not authenticate in time");
    sendClose(kClosePolicy, "authenticate within the deadline");
    return detach();
  }
  if (now - lastHeard_ > front_.options().pingTimeout) {
    front_.log().info("net: dropping a client that missed its pings");
    return finish();
  }
  if (now - lastHeard_ >= front_.options().pingInterval) {
    pingDue_ = true;
    scheduleFlush();
  }
}

void WsSession::shutdown() {
  if (closeSent_) return finish();
  sendClose(kCloseGoingAway, "server shutting down");
  detach();
}

void WsSession::detach() {
  if (slot_ == nullptr) return;
  ClientSlot* slot = slot_;
  slot_ = nullptr;
  service_.detach(*slot);
}

void WsSession::finish() {
  if (finished_) return;
  finished_ = true;
  detach();
  if (watched_) front_.reactor().remove(fd_, *this);
  watched_ = false;
  ::close(fd_);
  fd_ = -1;
  std::vector<Frame>().swap(queue_);
  std::string().swap(out_);
}

}  // namespace server
