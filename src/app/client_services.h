#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/client_options.h"
#include "services/backend_client.h"
#include "services/chat_client.h"
#include "services/http_transport.h"
#include "services/oauth_social_network.h"
#include "services/room_client.h"
#include "services/websocket_transport.h"

namespace engine {
class Device;
}

namespace app {

// The real services of a client talking to a ludo-server: the room and chat
// clients over WebSocket, the backend over HTTP, and the social network when
// the deployment settings name a provider, in the device's ServiceHub.
// The device must run on the wall clock (Device::Options::realTime): the
// server's clock is real.
class ClientServices {
 public:
  // Where a server URL points: "ws://host:port" or "http://host:port"
  // (port 4747 when left out).
  struct Address {
    std::string host;
    std::string port;
  };
  static std::optional<Address> parseUrl(const std::string& url, std::string& error);

  // Whether the client talks to a server: a window always does, a headless
  // run only when given --server. Such a device runs on the wall clock.
  static bool wanted(const ClientOptions& options);
  // Installs the services for the options' server in the device's hub, for
  // the device's whole life: they are kept with the device's singletons, so
  // they outlive every scene object that listens to them. Nothing when not
  // wanted; a bad URL is reported on stderr and leaves the device without
  // services. Connects nothing yet: each client opens its connection on
  // first use.
  static void installFor(engine::Device& device, const ClientOptions& options);

  ClientServices(engine::Device& device, const Address& address);
  ClientServices(const ClientServices&) = delete;
  ClientServices& operator=(const ClientServices&) = delete;

 private:
  services::WebSocketTransport roomsLink_;
  services::WebSocketTransport chatLink_;
  services::HttpTransport backendLink_;
  services::RoomClient rooms_;
  services::ChatClient chat_;
  services::BackendClient backend_;
  std::unique_ptr<services::OAuthSocialNetwork> social_;
};

}  // namespace app
