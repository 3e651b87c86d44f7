/*
 * Carries text frames over a WebSocket whose session runs on the link's network thread, while the
 * transport's own methods only post work to it. The session resolves, connects and shakes hands,
 * each step started by the completion of the one before, and frames sent meanwhile wait in its
 * queue. After the handshake it reads frame after frame and writes the queue one frame at a time.
 * Incoming frames and the first failure travel back through the session's target, which queues
 * them for the main thread.
 */
#include "services/websocket_transport.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <chrono>
#include <deque>

#include "protocol/limits.h"

namespace services {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using boost::system::error_code;

namespace {
constexpr auto kConnectTimeout = std::chrono::seconds(10);
constexpr auto kIdleTimeout = std::chrono::seconds(30);

// A server that stops answering our pings for the idle time ends the connection.
websocket::stream_base::timeout clientTimeouts() {
  auto t = websocket::stream_base::timeout::suggested(beast::role_type::client);
  // With pings on, a quiet but living connection is kept: a ping goes out after about 15 of the 30
  // seconds without traffic, and the answer counts as activity.
  t.idle_timeout = kIdleTimeout;
  t.keep_alive_pings = true;
  return t;
}
}  // namespace

// One connection, on the network thread only: resolve, connect, handshake, then a read loop and
// a queue of frames with at most one write in flight.
class WebSocketTransport::Session : public std::enable_shared_from_this<Session> {
 public:
  Session(asio::io_context& io, SessionTarget target) : target_(std::move(target)), resolver_(io), ws_(io) {}

  void start() {
    resolver_.async_resolve(target_.host, target_.port,
                            [self = shared_from_this()](const error_code& ec, tcp::resolver::results_type r) {
                              self->onResolve(ec, std::move(r));
                            });
  }

  void send(std::string frame) {
    if (done_ || closing_) return;
    queue_.push_back(std::move(frame));
    write();
  }

  // Ends the connection once the queued frames are written; nothing is reported.
  void close() {
    closing_ = true;
    // Before the handshake is done nothing can be written, so the session is aborted and its
    // queued frames are dropped.
    if (!ready_) return abort();
    // While a write is in flight the socket stays open: onWrite sends the rest of the queue and
    // then closes it.
    if (!writing_) closeSocket();
  }

  // Cancels everything pending at once; nothing is reported.
  void abort() {
    closing_ = true;
    done_ = true;
    resolver_.cancel();
    error_code ignored;
    beast::get_lowest_layer(ws_).socket().close(ignored);
  }

 private:
  void onResolve(const error_code& ec, tcp::resolver::results_type results) {
    if (ec) return fail(ec, "resolve");
    beast::get_lowest_layer(ws_).expires_after(kConnectTimeout);
    beast::get_lowest_layer(ws_).async_connect(
        results,
        [self = shared_from_this()](const error_code& e, const tcp::endpoint&) { self->onConnect(e); });
  }

  void onConnect(const error_code& ec) {
    if (ec) return fail(ec, "connect");
    // The connect deadline must be lifted here, because the WebSocket stream runs its own timeouts
    // from now on.
    beast::get_lowest_layer(ws_).expires_never();
    ws_.set_option(clientTimeouts());
    ws_.read_message_max(protocol::kMaxServerFrameBytes);
    ws_.text(true);
    ws_.async_handshake(target_.host + ":" + target_.port, target_.path,
                        [self = shared_from_this()](const error_code& e) { self->onHandshake(e); });
  }

  void onHandshake(const error_code& ec) {
    if (ec) return fail(ec, "handshake");
    ready_ = true;
    read();
    // closing_ can be set here only if abort ran after the handshake had completed but before this
    // handler; done_ is then set too, so the pending read ends unreported.
    if (closing_) return close();
    write();
  }

  void read() {
    ws_.async_read(buffer_,
                   [self = shared_from_this()](const error_code& ec, std::size_t) { self->onRead(ec); });
  }

  void onRead(const error_code& ec) {
    if (ec) return fail(ec, "read");
    target_.frame(beast::buffers_to_string(buffer_.data()));
    // Reads append to the buffer, so without this "ab" followed by "cd" would be delivered as "ab"
    // and then "abcd".
    buffer_.consume(buffer_.size());
    read();
  }

  void write() {
    if (!ready_ || writing_ || queue_.empty() || done_) return;
    writing_ = true;
    // The write refers to the string inside the queue, so the frame is removed only in onWrite;
    // frames pushed behind it meanwhile do not move it.
    ws_.async_write(asio::buffer(queue_.front()),
                    [self = shared_from_this()](const error_code& ec, std::size_t) { self->onWrite(ec); });
  }

  void onWrite(const error_code& ec) {
    writing_ = false;
    if (ec) return fail(ec, "write");
    queue_.pop_front();
    if (!queue_.empty()) return write();
    if (closing_) closeSocket();
  }

  void closeSocket() {
    if (done_) return;
    done_ = true;
    ws_.async_close(websocket::close_code::normal, [self = shared_from_this()](const error_code&) {
      error_code ignored;
      beast::get_lowest_layer(self->ws_).socket().close(ignored);
    });
  }

  // The first failure ends the connection and is reported, unless the client is closing it.
  void fail(const error_code& ec, const char* what) {
    // Closing the socket makes the other pending operation fail as well; it finds done_ set and
    // reports nothing.
    if (done_) return;
    done_ = true;
    error_code ignored;
    beast::get_lowest_layer(ws_).socket().close(ignored);
    if (closing_) return;
    std::string reason = ec == websocket::error::closed ? std::string("closed by the server")
                                                        : std::string(what) + ": " + ec.message();
    target_.closed(std::move(reason));
  }

  const SessionTarget target_;
  tcp::resolver resolver_;
  websocket::stream<beast::tcp_stream> ws_;
  beast::flat_buffer buffer_;
  std::deque<std::string> queue_;
  bool ready_ = false;
  bool writing_ = false;
  // Set once the client ends the connection: later sends are ignored and failures go unreported.
  bool closing_ = false;
  bool done_ = false;
};

WebSocketTransport::WebSocketTransport(engine::Device& device, std::string host, std::string port)
    : link_(device, std::move(host), std::move(port)) {}

// Defined here because destroying the link needs the complete Session, which the header only
// declares.
WebSocketTransport::~WebSocketTransport() = default;

void WebSocketTransport::open(const std::string& path, protocol::FrameSink& handler) {
  link_.open(path, handler);
  // Starting is a separate step because shared_from_this works only once a shared_ptr owns the
  // session, so not in its constructor.
  link_.post([](Session& session) { session.start(); });
}

void WebSocketTransport::send(std::string frame) {
  link_.post([frame = std::move(frame)](Session& session) mutable { session.send(std::move(frame)); });
}

void WebSocketTransport::close() { link_.close(); }

}  // namespace services
