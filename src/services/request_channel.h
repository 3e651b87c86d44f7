#pragma once

#include <boost/json/object.hpp>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "protocol/envelope.h"
#include "protocol/flat_body.h"
#include "protocol/operations.h"
#include "services/transport.h"

namespace engine {
class Device;
}

namespace services {

// Requests with ids over one transport, and the pushes between them: the part every client
// shares, on the service's path. Requests name their operation by its entry in the service's
// table, and pushes arrive with theirs. Each request gets exactly one reply — the service's, or a
// failed reply with the code "DISCONNECTED" when the connection ends first. Frames that cannot be
// read, replies to no pending request (a duplicate), unknown pushes, and replies and pushes of the
// wrong shape are logged and ignored.
class RequestChannel : private protocol::FrameSink {
 public:
  using ReplyHandler = std::function<void(const protocol::Reply&)>;
  // A push's body as its handler reads it: the fields of a flat shape (protocol::isFlat), else the
  // object. It views the frame being handled.
  class PushBody {
   public:
    explicit PushBody(const protocol::FlatBody& fields) : body_(&fields) {}
    explicit PushBody(const boost::json::object& object) : body_(&object) {}
    // Each throws std::bad_variant_access when the body is held the other way.
    const protocol::FlatBody& fields() const { return *std::get<const protocol::FlatBody*>(body_); }
    const boost::json::object& object() const { return *std::get<const boost::json::object*>(body_); }

   private:
    std::variant<const protocol::FlatBody*, const boost::json::object*> body_;
  };
  struct Events {
    std::function<void(const protocol::PushSpec&, const PushBody&)> onPush;
    // The connection ended without close(); pending requests have had their replies.
    std::function<void(const std::string& reason)> onClosed;
  };

  RequestChannel(engine::Device& device, Transport& transport, protocol::Service service, Events events);
  // Closes the transport; pending handlers are dropped without a call.
  ~RequestChannel() override;
  RequestChannel(const RequestChannel&) = delete;
  RequestChannel& operator=(const RequestChannel&) = delete;

  // Connection
  void open();
  // Ends the connection; pending requests get "DISCONNECTED" on the next frame, no onClosed follows.
  void close();
  bool isOpen() const { return transport_.isOpen(); }

  // Requests
  // Sends op with body (and the session ticket, when given); onReply runs once, never inside
  // this call. Without an open connection the reply is "NOT_CONNECTED".
  void request(const protocol::OperationSpec& op, boost::json::object body, ReplyHandler onReply,
               std::string session = {});
  // The same with a flat body (its texts viewing the caller's), written without a JSON object.
  void requestFlat(const protocol::OperationSpec& op, const protocol::FlatBody& body, ReplyHandler onReply);
  std::size_t pendingCount() const { return pending_.size(); }

 private:
  struct Pending {
    const protocol::OperationSpec* op;
    ReplyHandler onReply;
  };

  // The id of a request to send now, its reply awaited; nothing without an open connection, when
  // onReply hears "NOT_CONNECTED".
  std::optional<std::int64_t> admit(const protocol::OperationSpec& op, ReplyHandler onReply);
  void onFrame(std::string frame) override;
  void onClosed(std::string reason) override;
  void handleReply(protocol::Reply& reply);
  template <class Body>
  void handlePush(std::string_view ev, const Body& body);
  // Fails every pending request with code and message, in the order they were sent.
  void failPending(std::map<std::int64_t, Pending> pending, const char* code, const std::string& message);
  void postReply(ReplyHandler onReply, protocol::Reply reply);
  void ignored(std::string_view why);

  engine::Device& device_;
  Transport& transport_;
  protocol::Service service_;
  std::string path_;
  Events events_;
  std::int64_t nextId_ = 1;
  std::map<std::int64_t, Pending> pending_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace services
