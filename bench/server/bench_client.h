#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/json/object.hpp>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "bench/server/window_metrics.h"
#include "bench/server/ws_connection.h"
#include "protocol/operations.h"

namespace bench {

// Where the clients go and how they introduce themselves.
struct Target {
  boost::asio::ip::tcp::endpoint endpoint;
  std::string host;  // the Host header, "127.0.0.1:<port>"
  std::string appId;
  std::string gameVersion;
};

class BenchRoom;

// One simulated player on /rooms: authenticates with its room-service token, enters its room by name
// and sends what its room tells it to. Everything it hears goes to its room.
class BenchClient : public WsConnection::Handler {
 public:
  BenchClient(BenchRoom& room, int seat, std::string customId);
  ~BenchClient() override;

  // Sign-in (done by the sign-in pool before connecting)
  const std::string& customId() const { return customId_; }
  void setCredentials(std::string userId, std::string token, std::int64_t expiresAt);
  const std::string& userId() const { return userId_; }
  const std::string& token() const { return token_; }
  std::int64_t tokenExpiresAt() const { return tokenExpiresAt_; }

  // Connection and room; connecting again starts a new connection that must enter a room anew.
  void connect(boost::asio::io_context& io, const Target& target);
  void createRoom(std::string_view name, int maxPlayers);
  void joinRoom(std::string_view name);
  // Events and properties are sent without a request id: the server answers only a refusal.
  void raiseEvent(int code, std::string_view content);
  void setProperty(std::string_view key, std::string_view value);
  void close();
  // Frames still waiting to be written; 0 without a connection.
  std::size_t queuedFrames() const { return ws_ ? ws_->queued() : 0; }

  int seat() const { return seat_; }
  int actor() const { return actor_; }

 private:
  // WsConnection::Handler
  void onOpen() override;
  void onFrame(std::string_view text) override;
  void onClosed(std::string_view why) override;

  void onReply(const boost::json::object& frame);
  void onPush(std::string_view ev, const boost::json::object& body, Clock::time_point at);
  std::int64_t request(protocol::RoomsOp op, boost::json::object body);

  BenchRoom& room_;
  int seat_;
  std::string customId_;
  std::string userId_;
  std::string token_;
  std::int64_t tokenExpiresAt_ = 0;
  const Target* target_ = nullptr;
  std::shared_ptr<WsConnection> ws_;
  std::int64_t nextId_ = 1;
  std::int64_t authId_ = 0;
  std::int64_t enterId_ = 0;
  int actor_ = 0;
  bool authenticated_ = false;
};

}  // namespace bench
