#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/device.h"
#include "engine/log.h"
#include "protocol/endpoint.h"
#include "services/backend_client.h"
#include "services/chat_client.h"
#include "services/room_client.h"
#include "services/sim_transport.h"
#include "sim/scratch_dir.h"

namespace sim {

inline constexpr const char* kRoomsAppId = "rooms-app-id";
inline constexpr const char* kChatAppId = "chat-app-id";
inline constexpr const char* kGameVersion = "1.0_test";

// One simulated phone: a device on virtual time, in a data folder of its own, with its room, chat
// and backend clients, each over its own in-process link to the server.
struct Phone {
  Phone(const std::string& name, std::uint64_t seed, protocol::Endpoint& endpoint, double latency);

  // Sets the one-way delay of all three links.
  void setLatency(double seconds);
  // Delays every message of the three links by a further 0..maxSeconds,
  // drawn per message from sources seeded by `seed`.
  void setJitter(double maxSeconds, std::uint64_t seed);
  // Counts the links' latency from the moment of a world this phone may lag behind between its
  // frames; `lag` tells by how many seconds.
  void followWorld(std::function<double()> lag);
  engine::Log& log() { return device->log(); }

  ScratchDir dir;
  std::unique_ptr<engine::Device> device;
  services::SimTransport roomsLink;
  services::SimTransport chatLink;
  services::SimTransport backendLink;
  services::RoomClient rooms;
  services::ChatClient chat;
  services::BackendClient backend;
};

}  // namespace sim
