/*
 * Turns a path into a connection that talks straight to a core. For rooms and chat, frames go in
 * through the attached slot and come back through the Peer the core was given; backend requests
 * are called and answered within send. Both kinds push what comes back into a DeferredSink instead
 * of the client's own sink, so a reply does not re-enter the client while it is still sending.
 */
#include "server/in_process_endpoint.h"

#include <exception>
#include <string>

#include "protocol/envelope.h"
#include "protocol/limits.h"
#include "server/deferred_sink.h"

namespace server {
namespace {

// A connection to a frame service; the core sees it as a peer.
class ServiceConnection final : public protocol::Connection {
 public:
  // peer_ is declared before slot_, so it is built by the time attach receives it; swapping the
  // two members would hand the core an unbuilt peer.
  ServiceConnection(FrameService& service, TimerQueue& timers, protocol::FrameSink& sink)
      : service_(service), peer_(timers, sink), slot_(&service.attach(peer_)) {}
  ~ServiceConnection() override { close(); }

  void send(std::string frame) override {
    if (slot_ == nullptr) return;
    // The core learns only the size of an oversized frame, not its text; a frame of exactly
    // kMaxFrameBytes still passes.
    if (frame.size() > protocol::kMaxFrameBytes) return service_.receiveOversized(*slot_, frame.size());
    service_.receive(*slot_, frame);
  }

  void close() override {
    if (slot_ == nullptr) return;
    ClientSlot* slot = slot_;
    // Cleared before detach, so a close from inside detach, or a later one from the destructor,
    // returns early and the slot is detached once.
    slot_ = nullptr;
    service_.detach(*slot);
  }

 private:
  struct PeerSide final : Peer {
    PeerSide(TimerQueue& timers, protocol::FrameSink& sink) : out(timers, sink) {}
    void send(const Frame& frame) override { out.push(*frame); }
    void sendText(std::string frame) override { out.push(std::move(frame)); }
    void close(std::string_view reason) override { out.pushClosed(std::string(reason)); }
    DeferredSink out;
  };

  FrameService& service_;
  PeerSide peer_;
  ClientSlot* slot_;
};

// A connection to the backend: each request frame gets exactly one reply frame.
class BackendConnection final : public protocol::Connection {
 public:
  BackendConnection(BackendPort& backend, TimerQueue& timers, protocol::FrameSink& sink)
      : backend_(backend), out_(timers, sink) {}

  void send(std::string frame) override {
    if (closed_) return;
    auto request = protocol::decodeRequest(frame, protocol::kMaxBackendBodyBytes);
    // Without a decoded request there is no id to echo, so the error goes out under id 0.
    if (!request) return out_.push(protocol::encodeError(0, request.error()));
    const protocol::Request& r = request.value();
    try {
      BackendReply answer = backend_.call(r.op, r.body, r.session);
      out_.push(answer.ok ? protocol::encodeOk(r.id, answer.body)
                          : protocol::encodeError(r.id, answer.code, answer.message));
    } catch (const std::exception&) {
      out_.push(protocol::encodeError(r.id, protocol::ErrorCode::Internal,
                                      "the server failed to handle the request"));
    }
  }

  void close() override { closed_ = true; }

 private:
  BackendPort& backend_;
  DeferredSink out_;
  bool closed_ = false;
};

}  // namespace

InProcessEndpoint::InProcessEndpoint(TimerQueue& timers, FrameService& rooms, FrameService& chat,
                                     BackendPort& backend)
    : timers_(timers), rooms_(rooms), chat_(chat), backend_(backend) {}

std::unique_ptr<protocol::Connection> InProcessEndpoint::connect(std::string_view path,
                                                                 protocol::FrameSink& sink) {
  if (path == "/rooms") return std::make_unique<ServiceConnection>(rooms_, timers_, sink);
  if (path == "/chat") return std::make_unique<ServiceConnection>(chat_, timers_, sink);
  if (path == "/backend") return std::make_unique<BackendConnection>(backend_, timers_, sink);
  // Paths must match exactly: "/rooms/" gets a null pointer too, which the caller has to check
  // for.
  return nullptr;
}

}  // namespace server
