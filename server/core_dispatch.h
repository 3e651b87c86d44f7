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

// What every frame core does alike: it keeps its clients, and takes each client frame through the same
// steps: admit it, find its route, require authentication, run the handler, and answer INTERNAL when
// the handler throws. Core keeps its routes and handlers; Client is its per-connection state, made from
// (peer, serial, ...) and with peer, serial, userId and closing.
template <class Core, class Client>
class CoreDispatch {
 public:
  using Request = protocol::Request;
  using Handler = void (Core::*)(Client&, const Request&);
  struct Route {
    std::string_view op;
    Handler handler;
  };

  // authenticate is the one handler a client may reach before it is authenticated; name starts
  // every log line ("rooms", "chat").
  CoreDispatch(Core& core, protocol::Service service, std::span<const Route> routes, Handler authenticate,
               ServerLog& log, std::string_view name)
      : core_(core),
        service_(service),
        routes_(routes),
        authenticate_(authenticate),
        log_(log),
        name_(name) {}

  // Connections
  // A new client for peer, numbered for the log; extra are the rest of Client's constructor.
  template <class... Extra>
  Client& attach(Peer& peer, Extra&&... extra) {
    auto client = std::make_unique<Client>(peer, nextSerial_++, std::forward<Extra>(extra)...);
    Client& ref = *client;
    clients_.emplace(&ref, std::move(client));
    return ref;
  }
  // The client of slot; null once it was removed.
  Client* find(const ClientSlot& slot) const {
    auto it = clients_.find(&slot);
    return it == clients_.end() ? nullptr : it->second.get();
  }
  void remove(const Client& c) { clients_.erase(&c); }
  const std::unordered_map<const ClientSlot*, std::unique_ptr<Client>>& clients() const { return clients_; }

  // Frames
  // Requests are parsed into a buffer on the stack; handlers copy what they keep.
  void receive(Client& c, std::string_view frame) {
    if (c.closing) return;
    unsigned char buffer[4096];
    boost::json::monotonic_resource arena(buffer, sizeof buffer);
    Admission a = admitRequest(service_, frame, &arena);
    if (a.refusal) return fail(c, a.request, a.refusal->code, a.refusal->message);
    const Route* route = findRoute(a.request.op);
    if (route == nullptr) {
      return fail(c, a.request, protocol::ErrorCode::UnknownOp, "no operation of that name here");
    }
    if (c.userId.empty() && route->handler != authenticate_) {
      return fail(c, a.request, protocol::ErrorCode::NotAuthenticated, "Authenticate first");
    }
    try {
      (core_.*route->handler)(c, a.request);
      if (route->handler == authenticate_ && !c.userId.empty()) c.peer->authenticated();
    } catch (const std::exception& e) {
      log_.error(name_ + ": " + who(c) + " " + a.request.op + " failed inside the server: " + e.what());
      sendError(*c.peer, a.request, protocol::ErrorCode::Internal, "the server failed to handle the request");
    }
  }

  void receiveOversized(Client& c, std::size_t bytes) {
    if (c.closing) return;
    fail(c, Request{}, protocol::ErrorCode::FrameTooLarge,
         "frame of " + std::to_string(bytes) + " bytes exceeds the limit");
  }

  // Logs the refusal and answers it.
  void fail(Client& c, const Request& r, protocol::ErrorCode code, std::string_view message) {
    const std::string codeName(protocol::errorCodeName(code));
    log_.refused(name_ + " " + codeName, name_ + ": " + who(c) + " " + (r.op.empty() ? std::string("frame") : r.op) +
                                             " refused: " + codeName + " " + std::string(message));
    sendError(*c.peer, r, code, message);
  }

  // The client as the log names it.
  std::string who(const Client& c) const {
    std::string s = "client " + std::to_string(c.serial);
    if (!c.userId.empty()) s += " (" + c.userId + ")";
    return s;
  }

 private:
  const Route* findRoute(std::string_view op) const {
    for (const Route& route : routes_) {
      if (route.op == op) return &route;
    }
    return nullptr;
  }

  Core& core_;
  protocol::Service service_;
  std::span<const Route> routes_;
  Handler authenticate_;
  ServerLog& log_;
  std::string name_;
  std::uint64_t nextSerial_ = 1;
  std::unordered_map<const ClientSlot*, std::unique_ptr<Client>> clients_;
};

}  // namespace server
