// What one relayed event costs the server's own code, without sockets: a room of four in the rooms
// core, and the same event through the WebSocket frame parser and writer around it. The socket
// bench (bench/server) measures the whole server; this one shows the share that is ours.
#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "protocol/envelope.h"
#include "server/backend_port.h"
#include "server/net/ws_frame_parser.h"
#include "server/net/ws_frame_writer.h"
#include "server/peer.h"
#include "server/rooms/rooms_core.h"
#include "server/server_log.h"
#include "server/timer_queue.h"

namespace {

namespace json = boost::json;

class AcceptingBackend : public server::BackendPort {
 public:
  server::BackendReply call(std::string_view, const json::object&, std::string_view) override { return {}; }
  bool verifyRoomToken(std::string_view, std::string_view, std::string*) const override { return true; }
};

// Writes each frame as a socket session would, into a buffer that is then dropped.
class FramingPeer : public server::Peer {
 public:
  void send(const server::Frame& frame) override {
    out.clear();
    server::appendWsFrame(out, server::WsOpcode::Text, *frame);
    bytes += out.size();
  }
  void close(std::string_view) override {}

  std::string out;
  std::size_t bytes = 0;
};

// A client's masked text frame, as the parser receives it.
std::string maskedFrame(std::string_view text) {
  std::string f;
  f.push_back(static_cast<char>(0x81));
  f.push_back(static_cast<char>(0x80 | text.size()));
  const char mask[4] = {0x11, 0x22, 0x33, 0x44};
  f.append(mask, 4);
  for (std::size_t i = 0; i < text.size(); ++i) f.push_back(static_cast<char>(text[i] ^ mask[i % 4]));
  return f;
}

class Table {
 public:
  Table() : core_(timers_, backend_, log_, {.appId = "bench"}) {
    for (int i = 0; i < 4; ++i) {
      peers_.push_back(std::make_unique<FramingPeer>());
      slots_.push_back(&core_.attach(*peers_.back()));
      const std::string user = "player" + std::to_string(i);
      request(
          i, "Authenticate",
          {{"appId", "bench"}, {"gameVersion", "1"}, {"userId", user}, {"username", user}, {"Token", "t"}});
      if (i == 0) {
        request(i, "CreateRoom", {{"name", "table"}, {"maxPlayers", 4}, {"isVisible", false}});
      } else {
        request(i, "JoinRoom", {{"name", "table"}});
      }
    }
  }

  server::RoomsCore& core() { return core_; }
  server::ClientSlot& seat(int i) { return *slots_[i]; }
  std::size_t bytesOut() const {
    std::size_t n = 0;
    for (const auto& p : peers_) n += p->bytes;
    return n;
  }

 private:
  void request(int i, std::string op, json::object body) {
    core_.receive(*slots_[i], protocol::encodeRequest({std::move(op), i + 1, std::move(body), {}}));
  }

  server::TimerQueue timers_;
  AcceptingBackend backend_;
  std::ostringstream logText_;
  server::ServerLog log_{&logText_};
  server::RoomsCore core_;
  std::vector<std::unique_ptr<FramingPeer>> peers_;
  std::vector<server::ClientSlot*> slots_;
};

constexpr std::string_view kEvent =
    R"({"op":"RaiseEvent","body":{"code":51,"content":"T2.41;3;1;0123456789abcdef"}})";

class Parsed : public server::WsFrameParser::Handler {
 public:
  Parsed(server::RoomsCore& core, server::ClientSlot& slot) : core_(core), slot_(slot) {}
  void onMessage(std::string_view payload) override { core_.receive(slot_, payload); }
  void onOversized(std::size_t) override {}
  void onPing(std::string_view) override {}
  void onPong() override {}
  void onClose(std::uint16_t) override {}
  void onProtocolError(std::uint16_t, std::string_view) override {}

 private:
  server::RoomsCore& core_;
  server::ClientSlot& slot_;
};

// The core alone: decode, route, encode the push once, hand it to three peers.
void BM_RelayEventInCore(benchmark::State& state) {
  Table table;
  const std::string frame(kEvent);
  for (auto _ : state) table.core().receive(table.seat(0), frame);
  state.counters["bytes_out_per_event"] =
      benchmark::Counter(static_cast<double>(table.bytesOut()), benchmark::Counter::kAvgIterations);
  state.SetItemsProcessed(state.iterations() * 3);
}
BENCHMARK(BM_RelayEventInCore);

// The same with the client's WebSocket frame unmasked and parsed first.
void BM_RelayEventFromWsFrame(benchmark::State& state) {
  Table table;
  const std::string wire = maskedFrame(kEvent);
  server::WsFrameParser parser(protocol::kMaxFrameBytes, 1 << 20);
  Parsed handler(table.core(), table.seat(0));
  std::string buffer;
  for (auto _ : state) {
    buffer = wire;
    parser.consume(buffer.data(), buffer.size(), handler);
  }
  state.counters["bytes_out_per_event"] =
      benchmark::Counter(static_cast<double>(table.bytesOut()), benchmark::Counter::kAvgIterations);
  state.SetItemsProcessed(state.iterations() * 3);
}
BENCHMARK(BM_RelayEventFromWsFrame);

}  // namespace
