#pragma once

#include <string>
#include <vector>

#include "services/custom_auth.h"
#include "services/listener_list.h"
#include "services/service_error.h"

namespace services {

// Online states of the chat service; other numbers are passed on unchanged.
namespace chat_status {
inline constexpr int Offline = 0;
inline constexpr int Online = 2;
}  // namespace chat_status

// What the chat service reports, during service(). Empty defaults.
class ChatListener {
 public:
  virtual ~ChatListener() = default;

  virtual void onConnected() {}
  // The connection is gone, whatever the reason; reconnecting is the listener's decision.
  virtual void onDisconnected(const std::string& /*cause*/) {}
  virtual void onSubscribed(const std::vector<std::string>& /*channels*/) {}
  virtual void onUnsubscribed(const std::vector<std::string>& /*channels*/) {}
  // A private message; the sender's id is set by the service.
  virtual void onPrivateMessage(const std::string& /*sender*/, const std::string& /*message*/) {}
  // A registered friend's status: reported on registration and on every later change.
  virtual void onStatusUpdate(const std::string& /*userId*/, int /*status*/) {}
};

// The chat and presence service: channels, the player's own status, private messages and friends'
// statuses. Nothing is delivered between frames: callbacks and notifications wait for service(),
// which the game calls once per frame.
class ChatService {
 public:
  virtual ~ChatService() = default;

  // Listeners
  void addListener(ChatListener& listener) { listeners_.add(listener); }
  void removeListener(ChatListener& listener) { listeners_.remove(listener); }

  // Connection
  // Connects and authenticates with the chat application id; success is followed by onConnected.
  virtual void connect(const std::string& appId, const std::string& gameVersion, const CustomAuth& auth,
                       DoneCallback ok, ErrorCallback err) = 0;
  // Ends the connection; pending calls fail with "DISCONNECTED" and onDisconnected follows.
  virtual void disconnect() = 0;
  virtual bool isConnected() const = 0;
  // Delivers, in arrival order, the answers and notifications that came since the last call.
  virtual void service() = 0;

  // Channels
  virtual void subscribe(const std::vector<std::string>& channels,
                         ResultCallback<std::vector<std::string>> ok, ErrorCallback err) = 0;
  virtual void unsubscribe(const std::vector<std::string>& channels,
                           ResultCallback<std::vector<std::string>> ok, ErrorCallback err) = 0;

  // Presence and messages
  virtual void setOnlineStatus(int status, DoneCallback ok, ErrorCallback err) = 0;
  // Sends a private message; the answer says whether the receiver was connected.
  virtual void sendPrivateMessage(const std::string& toUserId, const std::string& message,
                                  ResultCallback<bool> ok, ErrorCallback err) = 0;
  // Registers or unregisters ids whose status this client hears.
  virtual void addFriends(const std::vector<std::string>& userIds, DoneCallback ok, ErrorCallback err) = 0;
  virtual void removeFriends(const std::vector<std::string>& userIds, DoneCallback ok, ErrorCallback err) = 0;

 protected:
  ListenerList<ChatListener> listeners_;
};

}  // namespace services
