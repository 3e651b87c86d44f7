// A client's frame on /rooms or /chat: the envelope, then the body against its operation's shape.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "server/request_gate.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view frame(reinterpret_cast<const char*>(data), size);
  for (protocol::Service service : {protocol::Service::Rooms, protocol::Service::Chat}) {
    server::Admission a = server::admitRequest(service, frame, {});
    if (a.spec != nullptr && a.refusal) __builtin_trap();  // admitted and refused at once
  }
  return 0;
}
