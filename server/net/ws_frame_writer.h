#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace server {

// Frames the server sends: unmasked, unfragmented (RFC 6455).
enum class WsOpcode : unsigned char { Text = 0x1, Close = 0x8, Ping = 0x9, Pong = 0xa };

constexpr std::size_t kMaxWsHeaderBytes = 10;
// Writes the header of a frame carrying payloadBytes to out; returns its length.
std::size_t writeWsHeader(char* out, WsOpcode op, std::size_t payloadBytes);
// Appends one frame carrying payload to out.
void appendWsFrame(std::string& out, WsOpcode op, std::string_view payload);
// The payload of a close frame: the code, then a reason cut to fit a control frame.
std::string wsClosePayload(std::uint16_t code, std::string_view reason);

}  // namespace server
