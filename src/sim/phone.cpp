/*
 * Sets up a simulated phone whose three clients share one device and one server endpoint, and
 * passes delay and clock settings on to all three links.
 */
#include "sim/phone.h"

namespace sim {
namespace {

engine::Device::Options deviceOptions(const std::string& name, std::uint64_t seed,
                                      const std::filesystem::path& dir) {
  engine::Device::Options o;
  o.name = name;
  o.dataDir = dir;
  o.seed = seed;
  return o;
}

}  // namespace

// Members are built in the order the struct declares them: the folder before the device that
// stores data in it, and the links before their clients.
Phone::Phone(const std::string& name, std::uint64_t seed, protocol::Endpoint& endpoint, double latency)
    : dir(name),
      device(std::make_unique<engine::Device>(deviceOptions(name, seed, dir.path()))),
      roomsLink(*device, endpoint, latency),
      chatLink(*device, endpoint, latency),
      backendLink(*device, endpoint, latency),
      rooms(*device, roomsLink, services::RoomSettings{kRoomsAppId, "eu", 0}),
      chat(*device, chatLink),
      backend(*device, backendLink) {}

void Phone::setLatency(double seconds) {
  roomsLink.setLatency(seconds);
  chatLink.setLatency(seconds);
  backendLink.setLatency(seconds);
}

void Phone::setJitter(double maxSeconds, std::uint64_t seed) {
  // Three seeds per phone keep the links' draws apart: seed 2 uses 6, 7 and 8, and seed 3 starts
  // at 9.
  roomsLink.setJitter(maxSeconds, seed * 3);
  chatLink.setJitter(maxSeconds, seed * 3 + 1);
  backendLink.setJitter(maxSeconds, seed * 3 + 2);
}

// The world's moment on this phone's game clock: the time it would show after a frame up to it.
void Phone::followWorld(std::function<double()> lag) {
  // The lag is scaled to game time: at time 10, a lag of 0.5 s and scale 2 give 11.
  auto now = [this, lag = std::move(lag)] { return device->time() + lag() * device->timeScale; };
  roomsLink.setClock(now);
  chatLink.setClock(now);
  backendLink.setClock(now);
}

}  // namespace sim
