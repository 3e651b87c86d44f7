// Frames from three clients into the rooms and chat cores, with time moving on: whatever arrives,
// the cores answer without crashing and keep their rooms consistent.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "server/backend_port.h"
#include "server/chat/chat_core.h"
#include "server/rooms/rooms_core.h"
#include "server/server_log.h"
#include "server/timer_queue.h"

namespace {

// Any token of the form "good:<userId>" is valid for that user.
struct Backend : server::BackendPort {
  server::BackendReply call(std::string_view, const boost::json::object&, std::string_view) override {
    return {};
  }
  bool verifyRoomToken(std::string_view userId, std::string_view token, std::string* why) const override {
    if (token == "good:" + std::string(userId)) return true;
    *why = "bad token";
    return false;
  }
};

struct Peer : server::Peer {
  void send(const server::Frame& frame) override { bytes += frame->size(); }
  void close(std::string_view) override { closed = true; }
  std::size_t bytes = 0;
  bool closed = false;
};

}  // namespace

// Input: lines; the first byte of a line picks the client (and rooms or chat), a line starting with
// '~' moves time on by its length in tenths of a second, '!' reconnects the client.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  server::TimerQueue timers;
  server::ServerLog log;
  Backend backend;
  server::RoomsCore rooms(timers, backend, log, {"app", std::chrono::seconds(1), 1});
  server::ChatCore chat(backend, log, {"chat"});
  constexpr int kClients = 3;
  std::vector<std::unique_ptr<Peer>> peers;
  std::vector<server::ClientSlot*> roomSlots, chatSlots;
  for (int i = 0; i < kClients; ++i) {
    peers.push_back(std::make_unique<Peer>());
    roomSlots.push_back(&rooms.attach(*peers.back()));
    chatSlots.push_back(&chat.attach(*peers.back()));
    const std::string user = "u" + std::to_string(i);
    const std::string authBody = R"({"appId":"app","gameVersion":"v","userId":")" + user +
                                 R"(","username":")" + user + R"(","Token":"good:)" + user + "\"}";
    rooms.receive(*roomSlots[i], R"({"op":"Authenticate","id":1,"body":)" + authBody + "}");
  }
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::size_t at = 0;
  while (at < input.size()) {
    std::size_t end = input.find('\n', at);
    if (end == std::string_view::npos) end = input.size();
    const std::string_view line = input.substr(at, end - at);
    at = end + 1;
    if (line.empty()) continue;
    const int client = static_cast<unsigned char>(line[0]) % kClients;
    const bool toChat = (static_cast<unsigned char>(line[0]) / kClients) % 2 == 1;
    if (line[0] == '~') {
      timers.advanceBy(std::chrono::milliseconds(100 * static_cast<int>(line.size())));
    } else if (line[0] == '!') {
      rooms.detach(*roomSlots[client]);
      roomSlots[client] = &rooms.attach(*peers[client]);
    } else if (toChat) {
      chat.receive(*chatSlots[client], line.substr(1));
    } else {
      rooms.receive(*roomSlots[client], line.substr(1));
    }
  }
  for (int i = 0; i < kClients; ++i) {
    rooms.detach(*roomSlots[i]);
    chat.detach(*chatSlots[i]);
  }
  if (rooms.roomCount() != 0 || rooms.connectionCount() != 0 || chat.connectionCount() != 0) __builtin_trap();
  return 0;
}
