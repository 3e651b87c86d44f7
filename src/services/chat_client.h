#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "services/chat_service.h"
#include "services/request_channel.h"
#include "services/transport.h"

namespace engine {
class Device;
}

namespace services {

// The chat service over a transport, speaking the /chat protocol. Whatever arrives waits in an
// inbox until service() hands it out. Must not be destroyed from inside its own callbacks or
// notifications.
class ChatClient : public ChatService {
 public:
  ChatClient(engine::Device& device, Transport& transport);

  // Connection
  void connect(const std::string& appId, const std::string& gameVersion, const CustomAuth& auth,
               DoneCallback ok, ErrorCallback err) override;
  void disconnect() override;
  bool isConnected() const override { return connected_; }
  void service() override;

  // Channels
  void subscribe(const std::vector<std::string>& channels, ResultCallback<std::vector<std::string>> ok,
                 ErrorCallback err) override;
  void unsubscribe(const std::vector<std::string>& channels, ResultCallback<std::vector<std::string>> ok,
                   ErrorCallback err) override;

  // Presence and messages
  void setOnlineStatus(int status, DoneCallback ok, ErrorCallback err) override;
  void sendPrivateMessage(const std::string& toUserId, const std::string& message, ResultCallback<bool> ok,
                          ErrorCallback err) override;
  void addFriends(const std::vector<std::string>& userIds, DoneCallback ok, ErrorCallback err) override;
  void removeFriends(const std::vector<std::string>& userIds, DoneCallback ok, ErrorCallback err) override;

 private:
  using Delivery = std::function<void()>;

  using PushHandler = void (ChatClient::*)(const RequestChannel::PushBody&);
  static const std::array<PushHandler, protocol::kChatPushes> kPushHandlers;

  // Sends op and queues the answer: err with the failure, or done with the reply's body.
  void call(protocol::ChatOp op, boost::json::object body,
            std::function<void(const boost::json::object&)> done, ErrorCallback err);
  void channels(protocol::ChatOp op, const std::vector<std::string>& names, bool subscribed,
                ResultCallback<std::vector<std::string>> ok, ErrorCallback err);
  // Pushes, each by its handler in kPushHandlers
  void onPush(const protocol::PushSpec& spec, const RequestChannel::PushBody& body);
  void onStatusUpdate(const RequestChannel::PushBody& body);
  void onPrivateMessage(const RequestChannel::PushBody& body);
  void onClosed(const std::string& reason);
  void deliver(Delivery delivery) { inbox_.push_back(std::move(delivery)); }
  void notifyDisconnected(std::string cause);

  engine::Device& device_;
  RequestChannel channel_;
  bool connected_ = false;
  std::vector<Delivery> inbox_;
};

}  // namespace services
