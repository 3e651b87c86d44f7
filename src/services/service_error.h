#pragma once

#include <functional>
#include <string>

namespace services {

// Why a remote call failed: a code the caller can act on ("DISCONNECTED", "ROOM_FULL", ...) and the
// service's readable text, which the game logs or shows as it is.
struct ServiceError {
  std::string code;
  std::string message;
};

// Every remote call takes one success and one error callback; exactly one of them runs, on the
// device's main thread, never from inside the call itself. Either may be empty.
using DoneCallback = std::function<void()>;
using ErrorCallback = std::function<void(const ServiceError&)>;
template <class T>
using ResultCallback = std::function<void(const T&)>;

// Error codes the clients produce themselves (the services' own codes pass through unchanged).
namespace errc {
inline constexpr const char* Disconnected = "DISCONNECTED";   // the connection closed before the answer
inline constexpr const char* NotConnected = "NOT_CONNECTED";  // the call needs a connection first
inline constexpr const char* BadReply = "BAD_REPLY";          // the service's answer could not be read
inline constexpr const char* NotSignedIn = "NOT_SIGNED_IN";   // the call needs a signed-in account
inline constexpr const char* Cancelled = "CANCELLED";         // the player cancelled a dialog
inline constexpr const char* Unavailable = "UNAVAILABLE";     // this device has no such service
}  // namespace errc

}  // namespace services
