/*
 * Turns request frames into HTTP posts and their responses back into reply frames. send decodes a
 * frame on the main thread and posts it as a Call to the Session, which queues it on the network
 * thread. There next, write, read and answered hand one call along, and answered or fail pops it,
 * reports through target_ and calls next again. The call in flight stays at the front of the queue
 * until then, which is how a response finds its request id.
 */
#include "services/http_transport.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/json/serialize.hpp>
#include <chrono>
#include <deque>
#include <optional>

#include "protocol/envelope.h"
#include "protocol/limits.h"
#include "services/service_error.h"

namespace services {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using boost::system::error_code;

namespace {

// Set once for connecting and once in write, where the same 30 seconds cover both sending the
// request and reading its response.
constexpr auto kRequestTimeout = std::chrono::seconds(30);

}  // namespace

// The network thread's side: a queue of calls, one in flight, over a connection made on demand.
class HttpTransport::Session : public std::enable_shared_from_this<Session> {
 public:
  struct Call {
    std::int64_t id = 0;
    std::string op;
    std::string body;
    std::string session;
  };

  Session(asio::io_context& io, SessionTarget target)
      : target_(std::move(target)), resolver_(io), stream_(io) {}

  void add(Call call) {
    // A call posted before the close may still arrive after it; it is dropped without a reply.
    if (done_) return;
    queue_.push_back(std::move(call));
    // While a call is in flight, its end starts the next one; starting here as well would put two
    // requests on one stream.
    if (!busy_) next();
  }

  // No call is worth finishing once the client stopped listening.
  void close() { abort(); }

  void abort() {
    // Set before cancelling: the cancelled operations complete with an error, and fail then
    // returns without reporting it.
    done_ = true;
    queue_.clear();
    resolver_.cancel();
    stream_.close();
  }

 private:
  void next() {
    if (done_ || queue_.empty()) {
      busy_ = false;
      return;
    }
    busy_ = true;
    if (connected_) return write();
    // Each handler holds a shared pointer to the session, which keeps the stream and buffers alive
    // while an operation is pending.
    resolver_.async_resolve(target_.host, target_.port,
                            [self = shared_from_this()](const error_code& ec, tcp::resolver::results_type r) {
                              if (ec) return self->fail(ec, "resolve");
                              self->stream_.expires_after(kRequestTimeout);
                              self->stream_.async_connect(r,
                                                          [self](const error_code& e, const tcp::endpoint&) {
                                                            if (e) return self->fail(e, "connect");
                                                            self->connected_ = true;
                                                            self->write();
                                                          });
                            });
  }

  void write() {
    const Call& call = queue_.front();
    // The request is a member because async_write needs it until the write completes. 11 means
    // HTTP/1.1; path "/api" and op "getUserData" would give "/api/getUserData".
    request_ = {http::verb::post, target_.path + "/" + call.op, 11};
    request_.set(http::field::host, target_.host);
    request_.set(http::field::content_type, "application/json");
    if (!call.session.empty()) request_.set("X-Session", call.session);
    request_.keep_alive(true);
    request_.body() = call.body;
    // Sets Content-Length from the body, so it must come after the body is assigned.
    request_.prepare_payload();
    stream_.expires_after(kRequestTimeout);
    http::async_write(stream_, request_, [self = shared_from_this()](const error_code& ec, std::size_t) {
      if (ec) return self->fail(ec, "write");
      self->read();
    });
  }

  void read() {
    // A parser reads a single message, so each response needs a new one. A body over the limit
    // ends the read with an error and goes to fail.
    parser_.emplace();
    parser_->body_limit(protocol::kMaxServerFrameBytes);
    http::async_read(stream_, buffer_, *parser_,
                     [self = shared_from_this()](const error_code& ec, std::size_t) {
                       if (ec) return self->fail(ec, "read");
                       self->answered(self->parser_->release());
                     });
  }

  // The server's envelope carries no request id over HTTP; the reply frame gets the call's.
  void answered(http::response<http::string_body> response) {
    const Call call = std::move(queue_.front());
    queue_.pop_front();
    // A server that will not keep the connection open makes the next call connect anew.
    if (!response.keep_alive()) disconnect();
    auto frame = protocol::decodeServerFrame(response.body());
    // The HTTP status does not decide the outcome: a body that decodes as a reply is passed on
    // whatever the status. A 502 with an HTML page becomes a BadReply error that names 502.
    if (!frame || !std::holds_alternative<protocol::Reply>(frame.value())) {
      reply(call.id, errc::BadReply,
            "the backend answered HTTP " + std::to_string(response.result_int()) + " without a reply");
    } else {
      protocol::Reply r = std::move(std::get<protocol::Reply>(frame.value()));
      r.re = call.id;
      target_.frame(protocol::encodeReply(r));
    }
    next();
  }

  void fail(const error_code& ec, const char* what) {
    if (done_ || queue_.empty()) return;
    const std::int64_t id = queue_.front().id;
    // Only the call in flight fails, and it is not sent again; those behind it stay queued.
    // Disconnecting before next makes the following call resolve and connect again.
    queue_.pop_front();
    disconnect();
    reply(id, errc::Disconnected,
          std::string("the backend could not be reached (") + what + ": " + ec.message() + ")");
    next();
  }

  void reply(std::int64_t id, std::string_view code, std::string_view message) {
    target_.frame(protocol::encodeError(id, code, message));
  }

  void disconnect() {
    connected_ = false;
    stream_.close();
    // Bytes left over from the old connection would be parsed as the start of the next response.
    buffer_.clear();
  }

  const SessionTarget target_;
  tcp::resolver resolver_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  http::request<http::string_body> request_;
  std::optional<http::response_parser<http::string_body>> parser_;
  std::deque<Call> queue_;
  bool connected_ = false;
  bool busy_ = false;
  bool done_ = false;
};

HttpTransport::HttpTransport(engine::Device& device, std::string host, std::string port)
    : link_(device, std::move(host), std::move(port)) {}

// Defined here, where Session is a complete type; the header only declares it.
HttpTransport::~HttpTransport() = default;

void HttpTransport::open(const std::string& path, protocol::FrameSink& handler) { link_.open(path, handler); }

// The frame is read here, on the main thread; one that is not a request is answered at once.
void HttpTransport::send(std::string frame) {
  if (!link_.isOpen()) return;
  auto request = protocol::decodeRequest(frame, protocol::kMaxBackendBodyBytes);
  // No id could be read from a frame that does not decode, so the error carries id 0.
  if (!request) return link_.deliver(protocol::encodeError(0, request.error()));
  Session::Call call{request.value().id, request.value().op, boost::json::serialize(request.value().body),
            request.value().session};
  link_.post([call = std::move(call)](Session& session) mutable { session.add(std::move(call)); });
}

void HttpTransport::close() { link_.close(); }

}  // namespace services
