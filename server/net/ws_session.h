#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/backend/token_bucket.h"
#include "server/frame_service.h"
#include "server/net/connection_tally.h"
#include "server/net/ws_frame_parser.h"
#include "server/net/ws_reactor.h"
#include "server/timer_queue.h"

namespace server {

class NetFront;

// One WebSocket connection after its handshake. Its socket is watched by the front's reactor, not
// by Asio: the reactor reports it readable or writable. It reads into a buffer shared by the loop
// (an idle connection holds none) and writes with at most one write outstanding: frames queued
// during one pass of the loop go out together, straight into the socket while it has room; only a
// remainder waits for the socket to become writable. A client that lets more than the cap pile up,
// or stops answering pings, is dropped.
class WsSession : public Peer,
                  public WsReactor::Connection,
                  private WsFrameParser::Handler,
                  public std::enable_shared_from_this<WsSession> {
 public:
  // needsAuthentication: the service's clients must authenticate within the front's deadline, and
  // their messages are limited by the front's message rate.
  WsSession(boost::asio::ip::tcp::socket socket, FrameService& service, NetFront& front,
            ConnectionTally::Ticket ticket, std::string address, bool needsAuthentication);
  ~WsSession() override;

  // Starts with the handshake answer to write and any bytes the client sent after its request.
  void start(std::string handshakeResponse, std::string_view early);

  // Peer: what the core sends
  void send(const Frame& frame) override;
  void close(std::string_view reason) override;
  void authenticated() override { awaitingAuthentication_ = false; }
  std::string_view address() const override { return address_; }

  // WsReactor::Connection
  void onReadable() override;
  void onWritable() override;

  // For the front
  // Pings an idle client, drops one that missed its pings.
  void sweep(TimerQueue::Duration now);
  // Ends the connection because the server stops: a close frame, then the end.
  void shutdown();
  // Ends the connection now.
  void cut() { finish(); }
  // Writes what was queued since the front was asked to flush this session.
  void flushScheduled();

 private:
  // WsFrameParser::Handler
  void onMessage(std::string_view payload) override;
  void onOversized(std::size_t bytes) override;
  void onPing(std::string_view payload) override;
  void onPong() override {}
  void onClose(std::uint16_t code) override;
  void onProtocolError(std::uint16_t code, std::string_view why) override;

  void feed(char* data, std::size_t size);
  bool admitMessage();
  void scheduleFlush();
  void flush();
  void write(std::string_view out);
  bool afterWrite();
  void sendClose(std::uint16_t code, std::string_view reason);
  void detach();
  void finish();

  int fd_;
  FrameService& service_;
  NetFront& front_;
  ConnectionTally::Ticket ticket_;
  std::string address_;
  ClientSlot* slot_ = nullptr;  // null once detached from the core
  WsFrameParser parser_;
  std::vector<Frame> queue_;
  std::size_t queuedBytes_ = 0;
  std::string out_;  // what the socket could not take yet
  std::unique_ptr<std::string> pong_;
  std::unique_ptr<std::string> closeFrame_;
  TimerQueue::Duration lastHeard_{0};
  TimerQueue::Duration upgradedAt_{0};
  TokenBucket messages_;
  TokenBucket strikes_;  // refused messages; a client that empties it floods and is dropped
  TimerQueue::Duration closingSince_{0};
  bool watched_ = false;  // registered with the reactor
  bool writing_ = false;  // out_ waits for the socket
  bool flushPosted_ = false;
  bool pingDue_ = false;
  bool closeSent_ = false;  // our close frame is written or queued; nothing follows it
  bool finished_ = false;
  bool awaitingAuthentication_;
};

}  // namespace server
