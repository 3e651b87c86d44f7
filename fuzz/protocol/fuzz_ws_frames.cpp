// The byte stream of a WebSocket client, cut into pieces whose sizes the first bytes choose.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "server/net/ws_frame_parser.h"

namespace {

struct Sink : server::WsFrameParser::Handler {
  void onMessage(std::string_view payload) override { bytes += payload.size(); }
  void onOversized(std::size_t n) override { bytes += n; }
  void onPing(std::string_view payload) override { bytes += payload.size(); }
  void onPong() override {}
  void onClose(std::uint16_t) override {}
  void onProtocolError(std::uint16_t, std::string_view) override {}
  std::size_t bytes = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // The first byte alone sets the size, 1 to 64: 200 gives 1 + 8 = 9, so 20 stream bytes arrive as
  // 9, 9 and 2.
  const std::size_t piece = 1 + data[0] % 64;
  std::string stream(reinterpret_cast<const char*>(data + 1), size - 1);
  server::WsFrameParser parser(256, 4096);
  Sink sink;
  for (std::size_t at = 0; at < stream.size(); at += piece) {
    // A false return ends the run and leaves the rest of the stream unread.
    if (!parser.consume(stream.data() + at, std::min(piece, stream.size() - at), sink)) break;
    // Checked after each accepted piece; 14 bytes is the longest WebSocket frame header, 2 plus 8
    // of extended length and 4 of mask.
    if (parser.buffered() > 4096 + 14 + 256) __builtin_trap();  // held bytes stay bounded
  }
  return 0;
}
