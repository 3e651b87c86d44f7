/*
 * Cuts a client's byte stream into WebSocket frames and joins fragments into messages, reporting
 * events to the handler while consume() runs. consume() first discards what is left of a dropped
 * payload, then calls parseFrame() until the bytes run out or the stream ends, and keeps an
 * incomplete tail in partial_. Payloads are unmasked in place, so the views a handler gets are
 * good only during the call. Control frames may come between fragments and leave the message state
 * alone.
 */
#include "server/net/ws_frame_parser.h"

#include <algorithm>
#include <cstring>

namespace server {
namespace {

constexpr std::uint16_t kProtocolError = 1002;
constexpr std::uint16_t kInvalidPayload = 1007;
constexpr std::uint16_t kTooBig = 1009;

// The codes a peer may send (RFC 6455 7.4): the defined ones, and those for libraries and
// applications. 1005, 1006 and 1015 are never sent on the wire.
bool sendableCloseCode(std::uint16_t code) {
  return (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1014) || (code >= 3000 && code <= 4999);
}

// Well-formed UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool validUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    std::size_t extra = 0;
    std::uint32_t cp = 0;
    if (b < 0x80) {
      ++i;
      continue;
    } else if (b >= 0xc2 && b <= 0xdf) {
      extra = 1, cp = b & 0x1f;
    } else if (b >= 0xe0 && b <= 0xef) {
      extra = 2, cp = b & 0x0f;
    } else if (b >= 0xf0 && b <= 0xf4) {
      extra = 3, cp = b & 0x07;
    } else {
      return false;
    }
    // A sequence cut off by the end of the text is malformed: a lone 0xc3 as the last byte gives i
    // + 1 == size and is refused.
    if (i + extra >= text.size()) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto c = static_cast<unsigned char>(text[i + k]);
      if ((c & 0xc0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3f);
    }
    // The lead byte ranges already rule out two-byte overlong forms, so only the longer ones are
    // checked: e0 80 80 decodes to 0, below 0x800, and ed a0 80 to the surrogate 0xd800.
    if ((extra == 2 && (cp < 0x800 || (cp >= 0xd800 && cp <= 0xdfff))) || (extra == 3 && (cp < 0x10000 || cp > 0x10ffff)))
      return false;
    i += extra + 1;
  }
  return true;
}

void unmask(char* payload, std::size_t n, const unsigned char* key) {
  // The 4-byte key repeats from the payload's first byte, so a payload is unmasked whole and only
  // once; a second pass would mask it again.
  for (std::size_t i = 0; i < n; ++i) payload[i] = static_cast<char>(payload[i] ^ key[i & 3]);
}

}  // namespace

// Bytes of a frame whose start is already held are appended to it; whatever stays incomplete at
// the end is kept for the next call. Payload of a dropped message is never kept.
bool WsFrameParser::consume(char* data, std::size_t size, Handler& handler) {
  if (ended_) return false;
  if (skipRemaining_ > 0) {
    const std::size_t dropped = std::min(size, skipRemaining_);
    data += dropped;
    size -= dropped;
    skipRemaining_ -= dropped;
    // When the dropped frame does not end its message, skipping_ stays set and the later fragments
    // are dropped too.
    if (skipRemaining_ == 0 && skipFin_) {
      handler.onOversized(messageBytes_);
      endMessage();
    }
  }
  if (size == 0) return true;
  const bool held = !partial_.empty();
  if (held) partial_.append(data, size);
  char* p = held ? partial_.data() : data;
  std::size_t n = held ? partial_.size() : size;
  std::size_t used = 0;
  while (used < n && !ended_) {
    const std::size_t step = parseFrame(p + used, n - used, handler);
    if (step == 0) break;
    used += step;
  }
  if (ended_) {
    std::string().swap(partial_);
    return false;
  }
  if (held) {
    partial_.erase(0, used);
  } else {
    partial_.assign(p + used, n - used);
  }
  // A large frame may have grown the buffer; once empty it is given back instead of being held
  // until the next one.
  if (partial_.empty() && partial_.capacity() > 256) std::string().swap(partial_);
  return true;
}

// One frame from p: the bytes it took, or 0 when it has not fully arrived (a dropped payload is
// taken as far as it has arrived).
std::size_t WsFrameParser::parseFrame(char* p, std::size_t n, Handler& handler) {
  if (n < 2) return 0;
  const auto b0 = static_cast<unsigned char>(p[0]);
  const auto b1 = static_cast<unsigned char>(p[1]);
  const bool fin = (b0 & 0x80) != 0;
  const unsigned op = b0 & 0x0f;
  const bool control = (op & 0x08) != 0;
  if ((b0 & 0x70) != 0) return fail(handler, kProtocolError, "reserved bits set");
  if ((b1 & 0x80) == 0) return fail(handler, kProtocolError, "client frames must be masked");
  std::size_t header = 2;
  std::uint64_t len = b1 & 0x7f;
  if (len == 126) {
    if (n < 4) return 0;
    // Lengths are big-endian: the bytes 01 00 read as 256.
    len = (std::uint64_t{static_cast<unsigned char>(p[2])} << 8) | static_cast<unsigned char>(p[3]);
    header = 4;
  } else if (len == 127) {
    if (n < 10) return 0;
    len = 0;
    for (int i = 2; i < 10; ++i) len = (len << 8) | static_cast<unsigned char>(p[i]);
    header = 10;
  }
  const auto* key = reinterpret_cast<const unsigned char*>(p + header);
  header += 4;
  if (n < header) return 0;

  if (control) {
    if (!fin || len > 125) return fail(handler, kProtocolError, "bad control frame");
    if (op != 8 && op != 9 && op != 10) return fail(handler, kProtocolError, "unknown opcode");
    // Tested before unmasking, since an incomplete frame is parsed again from its first byte when
    // more has arrived.
    if (n < header + len) return 0;
    char* payload = p + header;
    unmask(payload, len, key);
    if (op == 9) handler.onPing(std::string_view(payload, len));
    if (op == 10) handler.onPong();
    if (op == 8) {
      if (len == 1) return fail(handler, kProtocolError, "bad close frame");
      const std::uint16_t code =
          len >= 2 ? static_cast<std::uint16_t>((static_cast<unsigned char>(payload[0]) << 8) |
                                                static_cast<unsigned char>(payload[1]))
                   : 1005;
      // An empty close frame is reported as 1005, which is not sendable, so only a code that was
      // really received is checked.
      if (len >= 2 && !sendableCloseCode(code)) return fail(handler, kProtocolError, "invalid close code");
      if (len > 2 && !validUtf8(std::string_view(payload + 2, len - 2))) {
        return fail(handler, kInvalidPayload, "close reason is not UTF-8");
      }
      ended_ = true;
      handler.onClose(code);
    }
    return header + len;
  }

  if (op > 2) return fail(handler, kProtocolError, "unknown opcode");
  if (op == 0 && !inMessage_) return fail(handler, kProtocolError, "continuation without a message");
  if (op != 0 && inMessage_) return fail(handler, kProtocolError, "new message inside a fragmented one");
  // len is tested alone first so that a huge 64-bit length cannot make the sum wrap around and
  // pass.
  if (len > hardLimit_ || messageBytes_ + len > hardLimit_) return fail(handler, kTooBig, "message too big");
  // With maxMessage 100 and hardLimit 1000, fragments of 60 and 50 bytes make 110: the second is
  // dropped, the stored 60 are released, and 110 is reported at the final fragment.
  const bool drop = skipping_ || messageBytes_ + len > maxMessage_;
  if (!drop && n < header + len) return 0;  // wait for the whole frame; nothing changes until then
  messageBytes_ += len;
  inMessage_ = !fin;
  if (drop) {
    if (!skipping_) std::string().swap(message_);
    skipping_ = true;
    const std::size_t available = n - header;
    if (available < len) {
      skipRemaining_ = len - available;
      skipFin_ = fin;
      // Takes all the bytes at hand; consume() discards the other skipRemaining_ bytes as they
      // arrive, before it parses again.
      return n;
    }
    if (fin) {
      handler.onOversized(messageBytes_);
      endMessage();
    }
    return header + len;
  }
  char* payload = p + header;
  unmask(payload, len, key);
  // With no earlier payload stored, the message is handed over straight from the input, without a
  // copy.
  if (fin && message_.empty()) {
    endMessage();
    handler.onMessage(std::string_view(payload, len));
  } else {
    message_.append(payload, len);
    if (fin) {
      // Moved out before endMessage() clears message_, so the handler sees the full text while the
      // parser is already set for the next message.
      std::string whole = std::move(message_);
      endMessage();
      handler.onMessage(whole);
    }
  }
  return header + len;
}

// The 0 stops the loop in consume() just as an incomplete frame does; ended_ tells the two apart.
std::size_t WsFrameParser::fail(Handler& handler, std::uint16_t code, std::string_view why) {
  ended_ = true;
  handler.onProtocolError(code, why);
  return 0;
}

void WsFrameParser::endMessage() {
  message_.clear();
  messageBytes_ = 0;
  inMessage_ = false;
  skipping_ = false;
  skipFin_ = false;
}

}  // namespace server
