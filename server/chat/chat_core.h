#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "protocol/envelope.h"
#include "server/backend_port.h"
#include "server/chat/chat_client.h"
#include "server/core_dispatch.h"
#include "server/frame_service.h"
#include "server/log.h"

namespace server {

// The chat and presence service on /chat: token authentication, channel subscriptions, each user's
// own status, private messages whose sender the server sets, and friends whose status changes a
// client hears of. One connection per user: a newer one replaces the older.
class ChatCore : public FrameService {
 public:
  struct Options {
    std::string appId;  // the one chat application id accepted
  };

  ChatCore(const BackendPort& backend, Log& log, Options options);

  // Connections (FrameService)
  ClientSlot& attach(Peer& peer) override;
  void receive(ClientSlot& client, std::string_view frame) override;
  void receiveOversized(ClientSlot& client, std::size_t bytes) override;
  void detach(ClientSlot& client) override;

  // Inspection
  std::size_t clientCount() const { return dispatch_.clients().size(); }
  // The status others hear for userId (0 when not connected).
  int statusOf(std::string_view userId) const;

 private:
  using Request = protocol::Request;
  using Dispatch = CoreDispatch<ChatCore, ChatClient>;
  static std::span<const Dispatch::Route> routes();

  // Handlers
  void authenticate(ChatClient& c, const Request& r);
  void subscribe(ChatClient& c, const Request& r);
  void unsubscribe(ChatClient& c, const Request& r);
  void setStatus(ChatClient& c, const Request& r);
  void sendPrivateMessage(ChatClient& c, const Request& r);
  void addFriends(ChatClient& c, const Request& r);
  void removeFriends(ChatClient& c, const Request& r);

  // Shared steps
  void goOffline(ChatClient& c);
  void announceStatus(const ChatClient& c);
  Frame statusFrame(std::string_view userId) const;
  void drop(ChatClient& c, std::string_view reason);
  void fail(ChatClient& c, const Request& r, protocol::ErrorCode code, std::string_view message) {
    dispatch_.fail(c, r, code, message);
  }
  std::string who(const ChatClient& c) const { return dispatch_.who(c); }

  const BackendPort& backend_;
  Log& log_;
  Options options_;
  Dispatch dispatch_;
  std::unordered_map<std::string, ChatClient*> online_;                 // by user id
  std::unordered_map<std::string, std::vector<ChatClient*>> watchers_;  // user id -> who hears its status
};

}  // namespace server
