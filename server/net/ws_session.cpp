#include "server/net/ws_session.h"

#include <array>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>

#include "protocol/limits.h"
#include "server/net/net_front.h"
#include "server/net/ws_frame_writer.h"

namespace server {
namespace asio = boost::asio;
using boost::system::error_code;

namespace {

constexpr std::size_t kHardMessageLimit = 1 << 20;  // beyond this a message is not even skipped
constexpr std::uint16_t kCloseNormal = 1000;
constexpr std::uint16_t kCloseGoingAway = 1001;
constexpr std::uint16_t kCloseByService = 4000;  // the service ended the connection; the reason says why
constexpr auto kClosingGrace = std::chrono::seconds(5);

}  // namespace

WsSession::WsSession(asio::ip::tcp::socket socket, FrameService& service, NetFront& front)
    : socket_(std::move(socket)),
      service_(service),
      front_(front),
      parser_(service.maxFrameBytes(), kHardMessageLimit) {}

WsSession::~WsSession() = default;

void WsSession::start(std::string handshakeResponse, std::string_view early) {
  front_.track(shared_from_this());
  error_code ec;
  socket_.non_blocking(true, ec);
  socket_.set_option(asio::ip::tcp::no_delay(true), ec);
  lastHeard_ = front_.now();
  slot_ = &service_.attach(*this);
  out_ = std::move(handshakeResponse);
  writing_ = true;
  asio::async_write(socket_, asio::buffer(out_),
                    [self = shared_from_this()](const error_code& e, std::size_t) { self->onWritten(e); });
  if (!early.empty()) {
    std::string copy(early);
    feed(copy.data(), copy.size());
  }
  if (!finished_) waitRead();
}

// ---- what the core sends

void WsSession::send(const Frame& frame) {
  if (finished_ || closeSent_) return;
  queuedBytes_ += frame->size();
  if (queuedBytes_ > front_.options().maxQueuedBytes) {
    front_.log().warn("net: dropping a client that does not read (" + std::to_string(queuedBytes_) +
                      " bytes queued)");
    closeSent_ = true;  // nothing more is queued; the core hears of the drop after its current call
    asio::post(socket_.get_executor(), [self = shared_from_this()] { self->finish(); });
    return;
  }
  queue_.push_back(frame);
  scheduleFlush();
}

// The core has already let this client go; what is queued still goes out, then the close frame.
// The core hears of the detach after its current call.
void WsSession::close(std::string_view reason) {
  sendClose(kCloseByService, reason);
  asio::post(socket_.get_executor(), [self = shared_from_this()] { self->detach(); });
}

// ---- reading

void WsSession::waitRead() {
  socket_.async_wait(asio::ip::tcp::socket::wait_read,
                     [self = shared_from_this()](const error_code& ec) { self->onReadable(ec); });
}

void WsSession::onReadable(const error_code& ec) {
  if (finished_) return;
  if (ec) return finish();
  static thread_local std::array<char, 64 * 1024> buffer;
  error_code rec;
  const std::size_t n = socket_.read_some(asio::buffer(buffer), rec);
  if (rec == asio::error::would_block || rec == asio::error::try_again) return waitRead();
  if (rec) return finish();  // end of stream or a broken connection
  lastHeard_ = front_.now();
  feed(buffer.data(), n);
  if (!finished_) waitRead();
}

// After our close frame the client's remaining bytes are read and dropped until it closes too.
void WsSession::feed(char* data, std::size_t size) {
  if (slot_ == nullptr) return;
  parser_.consume(data, size, *this);
}

void WsSession::onMessage(std::string_view payload) {
  if (slot_ != nullptr) service_.receive(*slot_, payload);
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
  front_.log().info("net: closing a connection that broke the WebSocket rules: " + std::string(why));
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

void WsSession::flush() {
  if (writing_ || finished_) return;
  std::string out;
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
  write(std::move(out));
}

// The socket is non-blocking: what fits in its buffer goes out at once, without an asynchronous
// operation; only a remainder waits in a write of its own.
void WsSession::write(std::string out) {
  error_code ec;
  std::size_t n = socket_.write_some(asio::buffer(out), ec);
  if (ec == asio::error::would_block || ec == asio::error::try_again) n = 0;
  else if (ec) return finish();
  if (n == out.size()) {
    afterWrite();
    return;
  }
  out.erase(0, n);
  out_ = std::move(out);
  writing_ = true;
  asio::async_write(socket_, asio::buffer(out_),
                    [self = shared_from_this()](const error_code& e, std::size_t) { self->onWritten(e); });
}

void WsSession::onWritten(const error_code& ec) {
  writing_ = false;
  std::string().swap(out_);
  if (finished_) return;
  if (ec) return finish();
  if (afterWrite()) flush();
}

// After our close frame is out the sending side is shut; false then, as nothing more may be sent.
bool WsSession::afterWrite() {
  if (!closeSent_ || closeFrame_) return true;
  error_code ignored;
  socket_.shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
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
  error_code ignored;
  socket_.close(ignored);
  std::vector<Frame>().swap(queue_);
}

}  // namespace server
