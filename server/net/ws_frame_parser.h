#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace server {

// Reads the frames a WebSocket client sends (RFC 6455: masked, no extensions) from a byte stream
// that arrives in pieces of any size. Complete messages up to maxMessage bytes are handed over;
// larger ones up to hardLimit are skipped without being buffered and reported as oversized; beyond
// that, or on any breach of the framing rules, the stream is refused with a close code.
class WsFrameParser {
 public:
  class Handler {
   public:
    virtual ~Handler() = default;
    virtual void onMessage(std::string_view payload) = 0;  // one complete text or binary message
    virtual void onOversized(std::size_t bytes) = 0;       // a message over maxMessage was dropped
    virtual void onPing(std::string_view payload) = 0;
    virtual void onPong() = 0;
    virtual void onClose(std::uint16_t code) = 0;  // the client's close frame
    virtual void onProtocolError(std::uint16_t code,
                                 std::string_view why) = 0;  // stop reading, close with code
  };

  WsFrameParser(std::size_t maxMessage, std::size_t hardLimit)
      : maxMessage_(maxMessage), hardLimit_(hardLimit) {}

  // Takes the next bytes of the stream (unmasking them in place) and reports every event they
  // complete. False once the stream has ended (close frame or protocol error): feed nothing more.
  bool consume(char* data, std::size_t size, Handler& handler);
  // Bytes held for an incomplete frame.
  std::size_t buffered() const { return partial_.size() + message_.size(); }

 private:
  std::size_t parseFrame(char* p, std::size_t n, Handler& handler);
  std::size_t fail(Handler& handler, std::uint16_t code, std::string_view why);  // always 0
  void endMessage();

  std::size_t maxMessage_;
  std::size_t hardLimit_;
  std::string partial_;            // the start of a frame whose end has not arrived
  std::string message_;            // earlier fragments of the current message
  std::size_t messageBytes_ = 0;   // payload bytes of the current message so far
  bool inMessage_ = false;         // a fragmented message is open
  bool skipping_ = false;          // the current message is over maxMessage
  std::size_t skipRemaining_ = 0;  // payload bytes of the current frame still to drop
  bool skipFin_ = false;           // the frame being dropped ends its message
  bool ended_ = false;
};

}  // namespace server
