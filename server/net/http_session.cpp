/*
 * Drives one connection as a loop of callbacks: read() waits for a request, onRead() sorts out
 * failures, route() picks a handler, and answer() writes the response and either calls read()
 * again or closes. One read, backend call or write is pending at a time, and its handler holds a
 * shared pointer that keeps the session alive. Once done_ is set, by cut() or by an upgrade, late
 * callbacks neither read nor write. answering_ marks the wait for the backend, during which
 * shutdown() leaves the connection open.
 */
#include "server/net/http_session.h"

#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <cctype>

#include "protocol/envelope.h"
#include "protocol/limits.h"
#include "server/ads/ad_folders.h"
#include "server/net/net_front.h"
#include "server/net/ws_handshake.h"
#include "server/net/ws_session.h"

namespace server {
namespace beast = boost::beast;
namespace http = beast::http;
using boost::system::error_code;
using protocol::ErrorCode;

namespace {

// One deadline covers a whole read, so bytes that trickle in do not extend it; it also bounds the
// wait for the next request on a kept connection and the writing of an answer.
constexpr auto kReadTimeout = std::chrono::seconds(30);
constexpr auto kFullReadTimeout = std::chrono::seconds(2);  // a refused client gets little of our time
constexpr std::size_t kHeaderLimit = 8 * 1024;
constexpr std::string_view kBackendPrefix = "/backend/";

// A backend operation name from the path: letters and digits only.
bool validOpName(std::string_view op) {
  if (op.empty() || op.size() > 64) return false;
  for (char ch : op) {
    // The cast matters: isalnum() is undefined for a negative char, which a byte above 127 can be.
    if (!std::isalnum(static_cast<unsigned char>(ch))) return false;
  }
  return true;
}

// Empty when the peer is already gone, since the error overload is used in place of the throwing
// one.
std::string remoteAddress(const boost::asio::ip::tcp::socket& socket) {
  error_code ec;
  const auto endpoint = socket.remote_endpoint(ec);
  return ec ? std::string() : endpoint.address().to_string();
}

}  // namespace

// The address is read from stream_ and not from the parameter, which has been moved from by then;
// this relies on stream_ being declared before address_.
HttpSession::HttpSession(boost::asio::ip::tcp::socket socket, NetFront& front, ConnectionTally::Ticket ticket,
                         bool full, bool onOperatorPort)
    : stream_(std::move(socket)),
      front_(front),
      ticket_(std::move(ticket)),
      address_(remoteAddress(stream_.socket())),
      full_(full),
      onOperatorPort_(onOperatorPort) {}

void HttpSession::start() {
  front_.track(shared_from_this());
  read();
}

void HttpSession::shutdown() {
  if (!answering_) cut();
}

// The close aborts a pending read or write; a backend call goes on, and its late reply is dropped
// by answer().
void HttpSession::cut() {
  done_ = true;
  stream_.close();
}

void HttpSession::read() {
  if (done_ || front_.stopping()) return;
  // A Beast parser serves a single message, so each request gets a new one; buffer_ stays, as it
  // may already hold the start of the next request.
  parser_.emplace();
  parser_->header_limit(kHeaderLimit);
  parser_->body_limit(protocol::kMaxBackendBodyBytes);
  stream_.expires_after(full_ ? kFullReadTimeout : kReadTimeout);
  http::async_read(stream_, buffer_, *parser_,
                   [self = shared_from_this()](const error_code& ec, std::size_t) { self->onRead(ec); });
}

// Expected endings (the client closed, went quiet, or the server stops) end the session quietly; a
// body over the limit still gets an answer.
void HttpSession::onRead(const error_code& ec) {
  if (done_) return;  // cut while the read completed: the socket is closed
  if (ec == http::error::body_limit) {
    // The rest of the body is still unread, so the next request could not be found in the stream:
    // the connection closes after the answer.
    return refuse(413, ErrorCode::FrameTooLarge,
                  "the request body exceeds " + std::to_string(protocol::kMaxBackendBodyBytes) + " bytes",
                  false);
  }
  if (ec) {
    if (ec != http::error::end_of_stream && ec != beast::error::timeout &&
        ec != boost::asio::error::operation_aborted) {
      refuse(400, ErrorCode::BadFrame, "not a valid HTTP request", false);
    } else {
      stream_.close();
    }
    return;
  }
  route(parser_->release());
}

void HttpSession::route(Request request) {
  // The order matters: a session past the cap is refused whatever it asks for, and the operator
  // port stops at its two pages before upgrades, ads and the backend are considered.
  if (full_)
    return refuse(503, ErrorCode::ServerFull, "the server is at its connection limit; retry later", false);
  const std::string_view target = request.target();
  if ((target == "/metrics" || target == "/healthz") && front_.servesOperatorPages(onOperatorPort_)) {
    return operatorPage(request);
  }
  if (onOperatorPort_)
    return refuse(404, ErrorCode::UnknownOp, "only /metrics and /healthz are served here", false);
  if (beast::websocket::is_upgrade(request)) return upgrade(std::move(request));
  if (AdFolders::serves(target) && front_.ads()) return adsPage(request);
  if (!target.starts_with(kBackendPrefix))
    return refuse(404, ErrorCode::UnknownOp, "nothing is served at this path", request.keep_alive());
  if (request.method() != http::verb::post)
    return refuse(405, ErrorCode::BadFrame, "backend operations are POST requests", request.keep_alive());
  // The prefix is 9 characters long, so "/backend/signIn" gives "signIn"; a query string stays in
  // the name and fails the check, as '?' is no letter or digit.
  std::string op(target.substr(kBackendPrefix.size()));
  if (!validOpName(op))
    return refuse(404, ErrorCode::UnknownOp, "not an operation name", request.keep_alive());
  callBackend(request, std::move(op));
}

// The socket moves to a WebSocket session, with the bytes the client may have sent after its request.
void HttpSession::upgrade(Request request) {
  FrameService* service = front_.serviceFor(request.target());
  if (service == nullptr)
    return refuse(404, ErrorCode::UnknownOp, "no WebSocket service at this path", false);
  std::string why;
  auto response = wsAcceptResponse(request, &why);
  if (!response) return refuse(400, ErrorCode::BadFrame, why, false);
  if (front_.stopping()) return refuse(503, ErrorCode::ServerFull, "the server is stopping", false);
  // Each refusal comes before this line, because answer() does nothing once done_ is set. From
  // here on the session gives away its socket, ticket and address.
  done_ = true;
  stream_.expires_never();
  const auto early = buffer_.cdata();
  const std::string_view bytes(static_cast<const char*>(early.data()), early.size());
  const std::string_view path = request.target();
  ticket_.become(NetFront::kindFor(path));
  auto session = std::make_shared<WsSession>(stream_.release_socket(), *service, front_, std::move(ticket_),
                                             std::move(address_), path != "/backend");
  session->start(std::move(*response), bytes);
}

void HttpSession::callBackend(const Request& request, std::string op) {
  auto body = protocol::decodeObject(
      request.body().empty() ? std::string_view("{}") : std::string_view(request.body()),
      protocol::kMaxBackendBodyBytes);
  if (!body) {
    return refuse(400, body.error().code, body.error().message, request.keep_alive());
  }
  // Copied now, as the request is gone by the time the reply arrives.
  const bool keepAlive = request.keep_alive();
  std::string session(request["X-Session"]);
  stream_.expires_never();
  answering_ = true;
  front_.backend().submit(std::move(op), std::move(body.value()), std::move(session), address_,
                          stream_.get_executor(), [self = shared_from_this(), keepAlive](BackendReply a) {
                            self->answering_ = false;
                            // A backend error also goes out with status 200; the envelope alone
                            // tells success from failure.
                            std::string text = a.ok ? protocol::encodeOk(0, a.body)
                                                    : protocol::encodeError(0, a.code, a.message);
                            self->answer(200, std::move(text), keepAlive);
                          });
}

// /healthz says whether the server takes work: 200 while it runs, 503 once it stops.
void HttpSession::operatorPage(const Request& request) {
  if (request.method() != http::verb::get) {
    return refuse(405, ErrorCode::BadFrame, "operator pages are GET requests", request.keep_alive());
  }
  const std::string_view text = "text/plain; version=0.0.4; charset=utf-8";
  // route() sends only two targets here, so whatever is not /metrics is /healthz.
  if (request.target() == "/metrics") return answer(200, front_.metricsText(), request.keep_alive(), text);
  if (front_.stopping()) return answer(503, "stopping\n", false, text);
  answer(200, "ok\n", request.keep_alive(), text);
}

// The ads are files: read with GET only, never changed through the server.
void HttpSession::adsPage(const Request& request) {
  if (request.method() != http::verb::get)
    return refuse(405, ErrorCode::BadFrame, "ads are read with GET", request.keep_alive());
  AdFolders::Answer page = front_.ads()->get(request.target());
  answer(page.status, std::move(page.body), request.keep_alive(), page.contentType);
}

void HttpSession::answer(unsigned status, std::string body, bool keepAlive, std::string_view contentType) {
  if (done_) return;
  // Shared with the write handler, because async_write() keeps only a reference and the response
  // must live until it completes.
  auto response = std::make_shared<http::response<http::string_body>>(static_cast<http::status>(status), 11);
  response->set(http::field::content_type, contentType);
  // A stopping server turns keep-alive off, which is how a session spared by shutdown() comes to
  // close.
  response->keep_alive(keepAlive && !front_.stopping());
  response->body() = std::move(body);
  response->prepare_payload();
  stream_.expires_after(kReadTimeout);
  http::async_write(stream_, *response,
                    [self = shared_from_this(), response](const error_code& ec, std::size_t) {
                      if (ec || !response->keep_alive()) {
                        error_code ignored;
                        self->stream_.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_send, ignored);
                        self->stream_.close();
                        return;
                      }
                      self->read();
                    });
}

void HttpSession::refuse(unsigned status, ErrorCode code, std::string_view message, bool keepAlive) {
  const std::string name(protocol::errorCodeName(code));
  front_.log().refused("http " + name, "http: refused with " + std::to_string(status) + " " + name + " " +
                                           std::string(message));
  answer(status, protocol::encodeError(0, code, message), keepAlive);
}

}  // namespace server
