#pragma once

#include <functional>
#include <string>

#include "protocol/envelope.h"
#include "protocol/error_code.h"

namespace services {

// Why a remote call failed: a code the caller can act on and the service's readable text, which the
// game logs or shows as it is. The code is a service's (the wire name of a protocol::ErrorCode, e.g.
// "ROOM_FULL") or one the clients produce themselves (errc below).
struct ServiceError {
  std::string code;
  std::string message;

  // True when the service answered with code.
  bool is(protocol::ErrorCode wire) const { return code == protocol::errorCodeName(wire); }
};

// The error of a failed reply: the one place a service's answer becomes the clients' error.
inline ServiceError serviceError(const protocol::Reply& reply) { return {reply.code, reply.message}; }
inline ServiceError serviceError(protocol::ErrorCode code, std::string message) {
  return {std::string(protocol::errorCodeName(code)), std::move(message)};
}

// Every remote call takes one success and one error callback; exactly one of them runs, on the
// device's main thread, never from inside the call itself. Either may be empty.
using DoneCallback = std::function<void()>;
using ErrorCallback = std::function<void(const ServiceError&)>;
template <class T>
using ResultCallback = std::function<void(const T&)>;

// Error codes the clients produce themselves; none is a service's code.
namespace errc {
inline constexpr const char* Disconnected = "DISCONNECTED";   // the connection closed before the answer
inline constexpr const char* NotConnected = "NOT_CONNECTED";  // the call needs a connection first
inline constexpr const char* BadReply = "BAD_REPLY";          // the service's answer could not be read
inline constexpr const char* Cancelled = "CANCELLED";         // the player cancelled a dialog
inline constexpr const char* Unavailable = "UNAVAILABLE";     // this device has no such service
}  // namespace errc

}  // namespace services
