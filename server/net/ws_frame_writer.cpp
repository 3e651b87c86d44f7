/*
 * Builds outgoing frames in memory, choosing the shortest of the three length forms for the
 * payload size.
 */
#include "server/net/ws_frame_writer.h"

namespace server {

// out needs room for kMaxWsHeaderBytes, as no size is checked. A payload of 300 bytes gives the
// length bytes 126, 1, 44.
std::size_t writeWsHeader(char* out, WsOpcode op, std::size_t n) {
  out[0] = static_cast<char>(0x80 | static_cast<unsigned char>(op));
  if (n < 126) {
    out[1] = static_cast<char>(n);
    return 2;
  }
  if (n <= 0xffff) {
    out[1] = static_cast<char>(126);
    out[2] = static_cast<char>(n >> 8);
    out[3] = static_cast<char>(n & 0xff);
    return 4;
  }
  out[1] = static_cast<char>(127);
  for (int i = 0; i < 8; ++i) out[2 + i] = static_cast<char>((n >> (56 - 8 * i)) & 0xff);
  return kMaxWsHeaderBytes;
}

void appendWsFrame(std::string& out, WsOpcode op, std::string_view payload) {
  char header[kMaxWsHeaderBytes];
  out.append(header, writeWsHeader(header, op, payload.size()));
  out.append(payload);
}

std::string wsClosePayload(std::uint16_t code, std::string_view reason) {
  std::string payload;
  payload.push_back(static_cast<char>(code >> 8));
  payload.push_back(static_cast<char>(code & 0xff));
  // A control frame holds at most 125 bytes, and the code takes two of them.
  payload.append(reason.substr(0, 123));
  return payload;
}

}  // namespace server
