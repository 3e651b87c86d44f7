#include "app/client_services.h"

#include <charconv>
#include <iostream>

#include "config/static_strings.h"
#include "engine/device.h"
#include "services/service_hub.h"

namespace app {
namespace {

constexpr const char* kDefaultPort = "4747";

int portNumber(const std::string& port) {
  int number = 0;
  std::from_chars(port.data(), port.data() + port.size(), number);
  return number;
}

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

std::unique_ptr<ClientServices> ClientServices::installFor(engine::Device& device, const ClientOptions& options) {
  if (!wanted(options)) return nullptr;
  std::string error;
  auto services = install(device, options.server, error);
  if (!services) std::cerr << "ludo: " << error << "\n";
  return services;
}

std::unique_ptr<ClientServices> ClientServices::install(engine::Device& device, const std::string& serverUrl,
                                                        std::string& error) {
  const auto address = parseUrl(serverUrl, error);
  if (!address) return nullptr;
  return std::unique_ptr<ClientServices>(new ClientServices(device, *address));
}

ClientServices::ClientServices(engine::Device& device, const Address& address)
    : device_(device),
      roomsLink_(device, address.host, address.port),
      chatLink_(device, address.host, address.port),
      backendLink_(device, address.host, address.port),
      rooms_(device, roomsLink_, services::RoomSettings{config::StaticStrings::PhotonAppID, "eu", portNumber(address.port)}),
      chat_(device, chatLink_),
      backend_(device, backendLink_) {
  services::ServiceHub& hub = services::ServiceHub::of(device_);
  hub.rooms = &rooms_;
  hub.chat = &chat_;
  hub.backend = &backend_;
}

// Scene objects still holding on to the clients look them up in the hub, so
// it must not name them once they are gone.
ClientServices::~ClientServices() {
  services::ServiceHub& hub = services::ServiceHub::of(device_);
  if (hub.rooms == &rooms_) hub.rooms = nullptr;
  if (hub.chat == &chat_) hub.chat = nullptr;
  if (hub.backend == &backend_) hub.backend = nullptr;
}

}  // namespace app
