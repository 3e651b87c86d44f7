// The WebSocket frame reader of the front: what a client may send, in pieces of any size, and what
// ends the connection.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/net/ws_frame_parser.h"
#include "server/net/ws_frame_writer.h"

namespace server {
namespace {

// A client frame: fin bit, opcode, masked payload (mask bytes 1,2,3,4 unless unmasked).
std::string frame(unsigned op, std::string_view payload, bool fin = true, bool masked = true,
                  unsigned rsv = 0) {
  std::string out;
  out.push_back(static_cast<char>((fin ? 0x80 : 0) | rsv | op));
  const std::size_t n = payload.size();
  const char maskBit = masked ? static_cast<char>(0x80) : 0;
  if (n < 126) {
    out.push_back(static_cast<char>(maskBit | static_cast<char>(n)));
  } else if (n <= 0xffff) {
    out.push_back(static_cast<char>(maskBit | 126));
    out.push_back(static_cast<char>(n >> 8));
    out.push_back(static_cast<char>(n & 0xff));
  } else {
    out.push_back(static_cast<char>(maskBit | 127));
    for (int shift = 56; shift >= 0; shift -= 8) out.push_back(static_cast<char>((n >> shift) & 0xff));
  }
  const char key[4] = {1, 2, 3, 4};
  if (masked) out.append(key, 4);
  for (std::size_t i = 0; i < n; ++i)
    out.push_back(masked ? static_cast<char>(payload[i] ^ key[i % 4]) : payload[i]);
  return out;
}

// A frame header claiming a 64-bit length, without payload.
std::string claimedLength(std::uint64_t n) {
  std::string out{static_cast<char>(0x81), static_cast<char>(0xff)};
  for (int shift = 56; shift >= 0; shift -= 8) out.push_back(static_cast<char>((n >> shift) & 0xff));
  out.append("\x01\x02\x03\x04", 4);
  return out;
}

struct Events : WsFrameParser::Handler {
  void onMessage(std::string_view p) override { seen.push_back("msg:" + std::string(p)); }
  void onOversized(std::size_t bytes) override { seen.push_back("oversized:" + std::to_string(bytes)); }
  void onPing(std::string_view p) override { seen.push_back("ping:" + std::string(p)); }
  void onPong() override { seen.push_back("pong"); }
  void onClose(std::uint16_t code) override { seen.push_back("close:" + std::to_string(code)); }
  void onProtocolError(std::uint16_t code, std::string_view) override {
    seen.push_back("error:" + std::to_string(code));
  }
  std::vector<std::string> seen;
};

// Feeds bytes in pieces of `piece` bytes (0: all at once).
std::vector<std::string> parse(const std::string& bytes, std::size_t piece = 0, std::size_t maxMessage = 100,
                               std::size_t hardLimit = 1000) {
  WsFrameParser parser(maxMessage, hardLimit);
  Events events;
  std::string copy = bytes;
  const std::size_t step = piece == 0 ? copy.size() : piece;
  for (std::size_t at = 0; at < copy.size(); at += step) {
    if (!parser.consume(copy.data() + at, std::min(step, copy.size() - at), events)) break;
  }
  return events.seen;
}

using V = std::vector<std::string>;

TEST(WsFrameParser, ReadsWhatClientsSendInPiecesOfAnySize) {
  struct Case {
    const char* what;
    std::string bytes;
    V expected;
  };
  const std::string big(300, 'b');
  const std::vector<Case> cases = {
      {"one text frame", frame(1, "hello"), {"msg:hello"}},
      {"empty message", frame(1, ""), {"msg:"}},
      {"binary frame", frame(2, "{}"), {"msg:{}"}},
      {"two frames", frame(1, "a") + frame(1, "b"), {"msg:a", "msg:b"}},
      {"fragments", frame(1, "he", false) + frame(0, "ll", false) + frame(0, "o"), {"msg:hello"}},
      {"ping between fragments",
       frame(1, "he", false) + frame(9, "p") + frame(0, "y"),
       {"ping:p", "msg:hey"}},
      {"pong", frame(10, ""), {"pong"}},
      {"16-bit length", frame(1, std::string(90, 'x') + std::string(30, 'y')), {"oversized:120"}},
      {"close with code", frame(8, std::string("\x03\xe8", 2)), {"close:1000"}},
      {"close without code", frame(8, ""), {"close:1005"}},
      {"nothing after close", frame(8, "") + frame(1, "late"), {"close:1005"}},
  };
  for (const Case& tc : cases) {
    for (std::size_t piece : {0, 1, 3, 7}) {
      SCOPED_TRACE(std::string(tc.what) + " in pieces of " + std::to_string(piece));
      EXPECT_EQ(parse(tc.bytes, piece), tc.expected);
    }
  }
  EXPECT_EQ(parse(frame(1, big), 0, 1000), V{"msg:" + big});
  EXPECT_EQ(parse(frame(1, std::string(70000, 'z')), 4096, 100000, 200000).size(), 1u);
}

TEST(WsFrameParser, OversizedMessagesAreSkippedAndTheStreamGoesOn) {
  const std::string over(150, 'o');
  for (std::size_t piece : {0, 1, 5, 64}) {
    SCOPED_TRACE(piece);
    EXPECT_EQ(parse(frame(1, over) + frame(1, "next"), piece), (V{"oversized:150", "msg:next"}));
    EXPECT_EQ(
        parse(frame(1, std::string(60, 'a'), false) + frame(0, std::string(60, 'b')) + frame(1, "ok"), piece),
        (V{"oversized:120", "msg:ok"}));
  }
}

TEST(WsFrameParser, BreachesOfTheRulesEndTheStream) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* event;
  };
  const std::vector<Case> cases = {
      {"unmasked", frame(1, "x", true, false), "error:1002"},
      {"reserved bit", frame(1, "x", true, true, 0x40), "error:1002"},
      {"unknown data opcode", frame(3, "x"), "error:1002"},
      {"unknown control opcode", frame(11, ""), "error:1002"},
      {"fragmented control", frame(9, "p", false), "error:1002"},
      {"long control", frame(9, std::string(126, 'p')), "error:1002"},
      {"continuation first", frame(0, "x"), "error:1002"},
      {"new message inside another", frame(1, "a", false) + frame(1, "b"), "error:1002"},
      {"close of one byte", frame(8, "x"), "error:1002"},
      {"declared beyond the hard limit", claimedLength(5000), "error:1009"},
      {"declared beyond 63 bits", claimedLength(~std::uint64_t{0}), "error:1009"},
      {"fragments beyond the hard limit",
       frame(1, std::string(600, 'a'), false) + frame(0, std::string(600, 'b')), "error:1009"},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.what);
    const V seen = parse(tc.bytes + frame(1, "after"));
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), tc.event);
  }
}

TEST(WsFrameWriter, ServerFramesAreUnmaskedWithTheShortestLength) {
  std::string out;
  appendWsFrame(out, WsOpcode::Text, "hi");
  EXPECT_EQ(out, std::string("\x81\x02hi", 4));
  out.clear();
  appendWsFrame(out, WsOpcode::Text, std::string(200, 'x'));
  EXPECT_EQ(out.substr(0, 4), std::string("\x81\x7e\x00\xc8", 4));
  out.clear();
  appendWsFrame(out, WsOpcode::Close, wsClosePayload(1001, std::string(300, 'r')));
  EXPECT_EQ(out.size(), 2u + 125u);
}

// Each length form at its edges, as a client's reader would take it.
TEST(WsFrameWriter, HeadersAtTheEdgesOfEachLengthForm) {
  struct Case {
    std::size_t payload;
    std::string header;
  };
  const Case cases[] = {
      {0, std::string("\x81\x00", 2)},
      {125, std::string("\x81\x7d", 2)},
      {126, std::string("\x81\x7e\x00\x7e", 4)},
      {65535, std::string("\x81\x7e\xff\xff", 4)},
      {65536, std::string("\x81\x7f\x00\x00\x00\x00\x00\x01\x00\x00", 10)},
      {(std::size_t{1} << 32) + 5, std::string("\x81\x7f\x00\x00\x00\x01\x00\x00\x00\x05", 10)},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.payload);
    char header[kMaxWsHeaderBytes];
    const std::size_t n = writeWsHeader(header, WsOpcode::Text, tc.payload);
    EXPECT_EQ(std::string(header, n), tc.header);
  }
}

}  // namespace
}  // namespace server
