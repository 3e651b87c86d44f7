/*
 * Runs one WebSocket client connection as a chain of callbacks: connect, handshake, then a read
 * loop beside a queue of writes. Frames go to the handler as they arrive, and send() may be called
 * before the handshake is done, since frames wait in the queue. A null handler_ marks the
 * connection as finished, whether by close() or by a failure.
 */
#include "bench/server/ws_connection.h"

#include <boost/asio/buffer.hpp>
#include <chrono>

#include "protocol/limits.h"

namespace bench {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {
constexpr auto kSetUpTimeout = std::chrono::seconds(20);
}

WsConnection::WsConnection(asio::io_context& io, Handler& handler) : ws_(io), handler_(&handler) {}

void WsConnection::open(const tcp::endpoint& server, std::string host, std::string path) {
  host_ = std::move(host);
  path_ = std::move(path);
  beast::get_lowest_layer(ws_).expires_after(kSetUpTimeout);
  beast::get_lowest_layer(ws_).async_connect(
      server, [self = shared_from_this()](const boost::system::error_code& ec) { self->onConnect(ec); });
}

// The server's pings keep an idle connection alive; Beast answers them, so no idle timer here.
void WsConnection::onConnect(const boost::system::error_code& ec) {
  if (ec) return fail("connect", ec);
  auto& tcp = beast::get_lowest_layer(ws_);
  // The websocket timeout set below takes over from here; the TCP stream's own 20 s deadline would
  // otherwise cut the connection later.
  tcp.expires_never();
  boost::system::error_code ignored;
  tcp.socket().set_option(tcp::no_delay(true), ignored);
  ws_.set_option(websocket::stream_base::timeout{kSetUpTimeout, websocket::stream_base::none(), false});
  ws_.read_message_max(protocol::kMaxServerFrameBytes);
  ws_.auto_fragment(false);
  ws_.text(true);
  ws_.async_handshake(host_, path_, [self = shared_from_this()](const boost::system::error_code& e) {
    self->onHandshake(e);
  });
}

void WsConnection::onHandshake(const boost::system::error_code& ec) {
  if (ec) return fail("handshake", ec);
  if (handler_ == nullptr) return;
  open_ = true;
  readNext();
  handler_->onOpen();
  // Starts on frames queued before the handshake; it does nothing if a send() within onOpen()
  // already began a write.
  writeNext();
}

void WsConnection::readNext() {
  ws_.async_read(buffer_, [self = shared_from_this()](const boost::system::error_code& ec, std::size_t) {
    self->onRead(ec);
  });
}

void WsConnection::onRead(const boost::system::error_code& ec) {
  if (ec) return fail("read", ec);
  if (handler_ == nullptr) return;
  const auto data = buffer_.cdata();
  handler_->onFrame(std::string_view(static_cast<const char*>(data.data()), data.size()));
  // Consumed only after onFrame(), whose view points into this buffer; a handler that needs the
  // text later must copy it.
  buffer_.consume(buffer_.size());
  if (handler_ != nullptr) readNext();
}

void WsConnection::send(std::string frame) {
  if (handler_ == nullptr) return;
  queue_.push_back(std::move(frame));
  writeNext();
}

void WsConnection::writeNext() {
  // Beast allows one write at a time, so later frames wait for onWrite() to start them.
  if (!open_ || writing_ || queue_.empty()) return;
  writing_ = true;
  ws_.async_write(
      asio::buffer(queue_.front()),
      [self = shared_from_this()](const boost::system::error_code& ec, std::size_t) { self->onWrite(ec); });
}

void WsConnection::onWrite(const boost::system::error_code& ec) {
  writing_ = false;
  if (ec) return fail("write", ec);
  // The frame stays at the front until now because the write reads its bytes in place.
  queue_.pop_front();
  writeNext();
}

void WsConnection::close() {
  // Cleared first, so the operations cancelled below end without a call to onClosed().
  handler_ = nullptr;
  open_ = false;
  boost::system::error_code ignored;
  auto& socket = beast::get_lowest_layer(ws_).socket();
  socket.shutdown(tcp::socket::shutdown_both, ignored);
  socket.close(ignored);
}

void WsConnection::fail(std::string_view step, const boost::system::error_code& ec) {
  open_ = false;
  Handler* handler = handler_;
  // A pending read and write can both fail; the second finds null here, so onClosed() runs at most
  // once.
  handler_ = nullptr;
  if (handler != nullptr) handler->onClosed(std::string(step) + ": " + ec.message());
}

}  // namespace bench
