// What the backend is handed from outside: an HTTP request body, and a request frame on /backend.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "protocol/envelope.h"
#include "protocol/limits.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  protocol::decodeObject(text, protocol::kMaxBackendBodyBytes);
  protocol::decodeRequest(text, protocol::kMaxBackendBodyBytes);
  return 0;
}
