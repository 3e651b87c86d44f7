// A frame from the server as a client reads it: the envelope, then the body of a known push or the
// body of a reply against every reply shape.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

#include "protocol/envelope.h"
#include "protocol/operations.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view frame(reinterpret_cast<const char*>(data), size);
  auto decoded = protocol::decodeServerFrame(frame);
  if (!decoded) return 0;
  if (const auto* push = std::get_if<protocol::Push>(&decoded.value())) {
    for (protocol::Service service : {protocol::Service::Rooms, protocol::Service::Chat}) {
      if (const protocol::PushSpec* spec = protocol::findPush(service, push->ev))
        protocol::checkFields(spec->body, push->body);
    }
    return 0;
  }
  const auto& reply = std::get<protocol::Reply>(decoded.value());
  for (protocol::Service service : {protocol::Service::Rooms, protocol::Service::Chat}) {
    for (const protocol::OperationSpec& spec : protocol::operations(service))
      protocol::checkReply(spec, reply.body);
  }
  return 0;
}
