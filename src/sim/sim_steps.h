#pragma once

// Steps most simulated sessions begin with. A step that cannot complete throws StepFailed, naming
// the step and the service's error, so a scenario stops at the step that broke.

#include <stdexcept>
#include <string>

#include "services/custom_auth.h"
#include "services/room_types.h"
#include "sim/outcome.h"
#include "sim/sim_world.h"

namespace sim {

struct StepFailed : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A signed-in guest with a room-service token.
struct Account {
  std::string id;
  std::string token;
};

// Signs in as a guest under customId and fetches a room-service token.
Account signInGuest(SimWorld& world, Phone& phone, const std::string& customId);

// The credentials the room and chat services accept for the account.
services::CustomAuth authFor(const Account& account);

// Signs in, connects the room service and joins the lobby, as the game's start does.
Account connectToLobby(SimWorld& world, Phone& phone, const std::string& customId,
                       const std::string& version = kGameVersion);

// Creates a room and waits for the answer, which may be an error.
Outcome<services::RoomInfo> createRoom(SimWorld& world, Phone& phone, const std::string& name,
                                       const services::RoomOptions& options);

// Joins a room by name and waits for the answer, which may be an error.
Outcome<services::RoomInfo> joinRoom(SimWorld& world, Phone& phone, const std::string& name);

}  // namespace sim
