#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/error_code.h"
#include "server/net/connection_tally.h"

namespace server {

class NetFront;

// One HTTP connection: reads requests one after another (keep-alive), answers "POST /backend/<op>"
// through the backend worker, GET on the ads' paths from the ad folders, and turns a WebSocket upgrade on a service path into a WsSession.
// Every answer is JSON: the reply envelope with "re":0.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  // A session past the connection cap (full) answers its one request with 503 SERVER_FULL.
  // A session on the operator port serves only the operator pages.
  HttpSession(boost::asio::ip::tcp::socket socket, NetFront& front, ConnectionTally::Ticket ticket, bool full,
              bool onOperatorPort = false);

  void start();
  // The server stops: an idle connection ends now, one whose request is with the backend ends
  // once its answer is written.
  void shutdown();
  // Ends the connection now, answered or not.
  void cut();
  bool answering() const { return answering_; }

 private:
  using Request = boost::beast::http::request<boost::beast::http::string_body>;

  void read();
  void onRead(const boost::system::error_code& ec);
  void route(Request request);
  void upgrade(Request request);
  void callBackend(const Request& request, std::string op);
  void operatorPage(const Request& request);
  void adsPage(const Request& request);
  void answer(unsigned status, std::string body, bool keepAlive,
              std::string_view contentType = "application/json");
  void refuse(unsigned status, protocol::ErrorCode code, std::string_view message, bool keepAlive);

  boost::beast::tcp_stream stream_;
  boost::beast::flat_buffer buffer_;
  std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> parser_;
  NetFront& front_;
  ConnectionTally::Ticket ticket_;
  std::string address_;  // the peer's, for the limits kept per address
  bool full_;
  bool onOperatorPort_;
  bool done_ = false;
  bool answering_ = false;  // a request is with the backend
};

}  // namespace server
