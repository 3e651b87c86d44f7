#pragma once

#include <boost/json/monotonic_resource.hpp>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "protocol/envelope.h"
#include "protocol/operations.h"
#include "server/frame_service.h"
#include "server/request_gate.h"
#include "server/server_log.h"

namespace server {

// What every frame core does alike, as the base of the core (Core derives from
// CoreDispatch<Core, Connection>): it keeps the connections, and takes each frame through the same
// steps: admit it against the service's operation table, require authentication, run the handler
// bound to the operation's id, and answer INTERNAL when the handler throws. Connection is the
// core's per-connection state, with peer, serial, userId and closing; the core attaches and
// detaches its connections itself.
template <class Core, class Connection>
class CoreDispatch : public FrameService {
 public:
  using Request = protocol::Request;
  using Handler = void (Core::*)(Connection&, const Request&);

  // handlers: by operation id, one for each operation of the service; name starts every log line
  // ("rooms", "chat").
  CoreDispatch(protocol::Service service, std::span<const Handler> handlers, ServerLog& log,
               std::string_view name)
      : service_(service), handlers_(handlers), log_(log), name_(name) {}

  // Frames (FrameService). Requests are parsed into a buffer on the stack; handlers copy what
  // they keep.
  void receive(ClientSlot& slot, std::string_view frame) final {
    auto& c = static_cast<Connection&>(slot);
    if (c.closing || static_cast<Core&>(*this).heldBack(c, frame)) return;
    unsigned char buffer[4096];
    boost::json::monotonic_resource arena(buffer, sizeof buffer);
    Admission a = admitRequest(service_, frame, &arena);
    if (a.refusal) return fail(c, a.request, a.refusal->code, a.refusal->message);
    if (c.userId.empty() && a.spec->access != protocol::Access::Public) {
      return fail(c, a.request, protocol::ErrorCode::NotAuthenticated, "Authenticate first");
    }
    try {
      (static_cast<Core&>(*this).*handlers_[a.spec->id])(c, a.request);
      if (a.spec->access == protocol::Access::Public && !c.userId.empty()) c.peer->authenticated();
    } catch (const std::exception& e) {
      log_.error(name_ + ": " + who(c) + " " + a.request.op + " failed inside the server: " + e.what());
      sendError(*c.peer, a.request, protocol::ErrorCode::Internal, "the server failed to handle the request");
    }
  }

  void receiveOversized(ClientSlot& slot, std::size_t bytes) final {
    auto& c = static_cast<Connection&>(slot);
    if (c.closing) return;
    fail(c, Request{}, protocol::ErrorCode::FrameTooLarge,
         "frame of " + std::to_string(bytes) + " bytes exceeds the limit");
  }

  // Inspection
  std::size_t connectionCount() const { return connections_.size(); }

 protected:
  // Connections
  // Keeps a new connection; its serial names it in the log.
  Connection& adopt(std::unique_ptr<Connection> connection) {
    Connection& ref = *connection;
    connections_.emplace(&ref, std::move(connection));
    return ref;
  }
  std::uint64_t nextSerial() { return nextSerial_++; }
  // The connection of slot; null once it was removed.
  Connection* find(const ClientSlot& slot) const {
    auto it = connections_.find(&slot);
    return it == connections_.end() ? nullptr : it->second.get();
  }
  void remove(const Connection& c) { connections_.erase(&c); }
  const std::unordered_map<const ClientSlot*, std::unique_ptr<Connection>>& connections() const {
    return connections_;
  }

  // Whether the core keeps the frame to handle later (a core that waits on something for a client
  // hides this with its own); it then takes the frame itself.
  bool heldBack(Connection&, std::string_view) { return false; }

  // Logs the refusal and answers it.
  void fail(Connection& c, const Request& r, protocol::ErrorCode code, std::string_view message) {
    const std::string codeName(protocol::errorCodeName(code));
    log_.refused(name_ + " " + codeName, name_ + ": " + who(c) + " " +
                                             (r.op.empty() ? std::string("frame") : r.op) +
                                             " refused: " + codeName + " " + std::string(message));
    sendError(*c.peer, r, code, message);
  }

  // The connection as the log names it.
  std::string who(const Connection& c) const {
    std::string s = "client " + std::to_string(c.serial);
    if (!c.userId.empty()) s += " (" + c.userId + ")";
    return s;
  }

 private:
  protocol::Service service_;
  std::span<const Handler> handlers_;
  ServerLog& log_;
  std::string name_;
  std::uint64_t nextSerial_ = 1;
  std::unordered_map<const ClientSlot*, std::unique_ptr<Connection>> connections_;
};

}  // namespace server
