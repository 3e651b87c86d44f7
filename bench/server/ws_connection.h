#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

namespace bench {

// One client WebSocket to the server under test: text frames in order, at most one write in flight.
// Lives on one worker thread; the pending operations keep it alive, so its owner may drop it at any
// time after close().
class WsConnection : public std::enable_shared_from_this<WsConnection> {
 public:
  class Handler {
   public:
    virtual ~Handler() = default;
    virtual void onOpen() = 0;
    virtual void onFrame(std::string_view text) = 0;
    // The connection failed or the server ended it; nothing follows.
    virtual void onClosed(std::string_view why) = 0;
  };

  WsConnection(boost::asio::io_context& io, Handler& handler);

  // Connects, then upgrades on path; frames sent before the upgrade wait for it.
  void open(const boost::asio::ip::tcp::endpoint& server, std::string host, std::string path);
  void send(std::string frame);
  // Frames waiting to be written.
  std::size_t queued() const { return queue_.size(); }
  // Ends the connection at once; the handler hears nothing more.
  void close();

 private:
  void onConnect(const boost::system::error_code& ec);
  void onHandshake(const boost::system::error_code& ec);
  void readNext();
  void onRead(const boost::system::error_code& ec);
  void writeNext();
  void onWrite(const boost::system::error_code& ec);
  void fail(std::string_view step, const boost::system::error_code& ec);

  boost::beast::websocket::stream<boost::beast::tcp_stream> ws_;
  boost::beast::flat_buffer buffer_;
  std::deque<std::string> queue_;
  std::string host_;
  std::string path_;
  Handler* handler_;
  bool open_ = false;
  bool writing_ = false;
};

}  // namespace bench
