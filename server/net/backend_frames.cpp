/*
 * Passes decoded requests to the worker and matches each answer to its connection by serial, not
 * by pointer. A new connection gets a new serial, so an answer for connection 7 finds nobody once
 * 7 is detached, even if the same client is back as 8. clients_ has no lock, so executor_ must run
 * the answers on the thread that calls attach and detach.
 */
#include "server/net/backend_frames.h"

#include "protocol/envelope.h"

namespace server {

BackendFrames::BackendFrames(BackendWorker& worker, boost::asio::any_io_executor executor, ServerLog& log)
    : worker_(worker), executor_(std::move(executor)), log_(log) {}

ClientSlot& BackendFrames::attach(Peer& peer) {
  const std::uint64_t serial = nextSerial_++;
  // The map holds the client through a pointer, so the returned reference survives a rehash and
  // stays valid until detach.
  auto client = std::make_unique<Client>(peer, serial);
  Client& ref = *client;
  clients_.emplace(serial, std::move(client));
  return ref;
}

void BackendFrames::receive(ClientSlot& slot, std::string_view frame) {
  auto& c = static_cast<Client&>(slot);
  auto request = protocol::decodeRequest(frame, protocol::kMaxBackendBodyBytes);
  if (!request) {
    log_.refused("backend frame", "backend: connection " + std::to_string(c.serial) +
                                      " frame refused: " + request.error().message);
    return c.peer->send(makeFrame(protocol::encodeError(0, request.error())));
  }
  protocol::Request& r = request.value();
  // Copied out because the slot may be gone when the answer arrives; the callback must not capture
  // c.
  const std::uint64_t serial = c.serial;
  const std::int64_t id = r.id;
  worker_.submit(std::move(r.op), std::move(r.body), std::move(r.session), std::string(c.peer->address()),
                 executor_, [this, serial, id](BackendReply a) {
                   auto it = clients_.find(serial);
                   if (it == clients_.end()) return;
                   it->second->peer->send(makeFrame(a.ok ? protocol::encodeOk(id, a.body)
                                                         : protocol::encodeError(id, a.code, a.message)));
                 });
}

void BackendFrames::receiveOversized(ClientSlot& slot, std::size_t bytes) {
  auto& c = static_cast<Client&>(slot);
  log_.refused("backend oversized",
               "backend: connection " + std::to_string(c.serial) + " sent an oversized frame");
  // The frame was never decoded, so the error can only carry id 0.
  c.peer->send(
      makeFrame(protocol::encodeError(0, protocol::ErrorCode::FrameTooLarge,
                                      "frame of " + std::to_string(bytes) + " bytes exceeds the limit")));
}

void BackendFrames::detach(ClientSlot& slot) { clients_.erase(static_cast<Client&>(slot).serial); }

}  // namespace server
