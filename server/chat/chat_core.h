#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "protocol/envelope.h"
#include "server/backend_port.h"
#include "server/chat/chat_connection.h"
#include "server/chat/shared_presence.h"
#include "server/core_dispatch.h"
#include "server/frame_service.h"
#include "server/server_log.h"

namespace server {

// The chat and presence service on /chat: token authentication, channel subscriptions, each user's
// own status, private messages whose sender the server sets, and friends whose status changes a
// client hears of. One connection per user: a newer one replaces the older.
class ChatCore : public CoreDispatch<ChatCore, ChatConnection> {
 public:
  struct Options {
    std::string appId;                 // the one chat application id accepted
    SharedPresence* shared = nullptr;  // the presence of every node, when this is one of several
  };

  ChatCore(const BackendPort& backend, ServerLog& log, Options options);

  // Connections (FrameService; frames go through CoreDispatch)
  ClientSlot& attach(Peer& peer) override;
  void detach(ClientSlot& client) override;

  // Inspection
  // The status others hear for userId (0 when not connected).
  int statusOf(std::string_view userId) const;
  // Every user connected here, with its connection's serial and status.
  void eachUser(const std::function<void(const std::string& userId, std::uint64_t connection,
                                         const PresenceStatus& status)>& visit) const;

  // From the other nodes (when Options::shared is set)
  // A user of any node, this one included, changed status: its watchers here hear of it.
  void statusChanged(std::string_view userId, const PresenceStatus& status);
  // A private message for a user connected here arrived from another node.
  void privateMessageArrived(std::string_view to, std::string_view sender, std::string_view message);
  // The user signed in on another node since connecting here on the connection of that serial,
  // which then ends as an older connection here would.
  void signedInElsewhere(std::string_view userId, std::uint64_t connection);

 private:
  static const std::array<Handler, protocol::kChatOps> kHandlers;

  // Handlers
  void authenticate(ChatConnection& c, const Request& r);
  void subscribe(ChatConnection& c, const Request& r);
  void unsubscribe(ChatConnection& c, const Request& r);
  void setStatus(ChatConnection& c, const Request& r);
  void sendPrivateMessage(ChatConnection& c, const Request& r);
  void addFriends(ChatConnection& c, const Request& r);
  void removeFriends(ChatConnection& c, const Request& r);

  // Shared steps
  void goOffline(ChatConnection& c);
  void announceStatus(const ChatConnection& c);
  Frame statusFrame(std::string_view userId) const;
  void drop(ChatConnection& c, std::string_view reason);

  const BackendPort& backend_;
  ServerLog& log_;
  Options options_;
  std::unordered_map<std::string, ChatConnection*> online_;                 // by user id
  std::unordered_map<std::string, std::vector<ChatConnection*>> watchers_;  // user id -> who hears its status
};

}  // namespace server
