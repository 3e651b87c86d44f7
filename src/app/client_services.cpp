/*
 * Checks the server URL, then builds the network clients for one device and publishes them in its
 * ServiceHub. installFor is the way in: it asks wanted, parses the address and stores the services
 * among the device's singletons. Rooms and chat get a WebSocket link each and the backend an HTTP
 * one, all to the same host and port.
 */
#include "app/client_services.h"

#include <charconv>
#include <iostream>
#include <memory>

#include "config/social_provider_settings.h"
#include "config/static_strings.h"
#include "engine/device.h"
#include "services/service_hub.h"

namespace app {
namespace {

constexpr const char* kDefaultPort = "4747";

// Relies on parseUrl having accepted the port as a whole number from 1 to 65535, so the conversion
// result is not looked at.
int portNumber(const std::string& port) {
  int number = 0;
  std::from_chars(port.data(), port.data() + port.size(), number);
  return number;
}

// The device's own services, destroyed with its singletons after its scene
// objects.
struct Installed {
  std::unique_ptr<ClientServices> services;
};

}  // namespace

std::optional<ClientServices::Address> ClientServices::parseUrl(const std::string& url, std::string& error) {
  std::string_view rest(url);
  bool schemeKnown = false;
  for (std::string_view scheme : {"ws://", "http://"}) {
    if (rest.starts_with(scheme)) {
      rest.remove_prefix(scheme.size());
      schemeKnown = true;
    }
  }
  if (!schemeKnown) {
    error = "the server URL must start with ws:// or http://, not " + url;
    return std::nullopt;
  }
  if (const auto slash = rest.find('/'); slash != std::string_view::npos) {
    if (rest.substr(slash) != "/") {
      error = "the server URL takes no path: " + url;
      return std::nullopt;
    }
    rest = rest.substr(0, slash);
  }
  Address address;
  const auto colon = rest.rfind(':');
  address.host = std::string(rest.substr(0, colon));
  address.port = colon == std::string_view::npos ? kDefaultPort : std::string(rest.substr(colon + 1));
  int port = 0;
  const auto [end, ec] = std::from_chars(address.port.data(), address.port.data() + address.port.size(), port);
  if (address.host.empty() || ec != std::errc{} || end != address.port.data() + address.port.size() || port < 1 ||
      port > 65535) {
    error = "the server URL needs a host and a port between 1 and 65535: " + url;
    return std::nullopt;
  }
  return address;
}

bool ClientServices::wanted(const ClientOptions& options) { return !options.headless || options.serverGiven; }

void ClientServices::installFor(engine::Device& device, const ClientOptions& options) {
  if (!wanted(options)) return;
  std::string error;
  const auto address = parseUrl(options.server, error);
  if (!address) {
    std::cerr << "ludo: " << error << "\n";
    return;
  }
  device.singleton<Installed>().services = std::make_unique<ClientServices>(device, *address);
}

// Members are built in declaration order, so each link exists before the client that is handed it
// and is destroyed after that client.
ClientServices::ClientServices(engine::Device& device, const Address& address)
    : roomsLink_(device, address.host, address.port),
      chatLink_(device, address.host, address.port),
      backendLink_(device, address.host, address.port),
      rooms_(device, roomsLink_, services::RoomSettings{config::StaticStrings::PhotonAppID, "eu", portNumber(address.port)}),
      chat_(device, chatLink_),
      backend_(device, backendLink_) {
  services::ServiceHub& hub = services::ServiceHub::of(device);
  // The hub gets the addresses of members, so this object must not move; copying is deleted and
  // installFor holds it by pointer.
  hub.rooms = &rooms_;
  hub.chat = &chat_;
  hub.backend = &backend_;
  const config::SocialProviderSettings& provider = config::SocialProviderSettings::active();
  if (provider.configured()) {
    social_ = std::make_unique<services::OAuthSocialNetwork>(
        device, services::OAuthProvider{provider.authorizationUrl, provider.tokenUrl, provider.graphUrl,
                                        provider.clientId});
    hub.social = social_.get();
  }
}

}  // namespace app
