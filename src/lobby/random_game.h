#pragma once

namespace engine {
class Device;
}

namespace lobby {

// The start of a random table for the chosen type, mode and fee (the
// social-network manager's startRandomGame): resets and shows the waiting
// screen with its back control, then starts random matchmaking.
void startRandomGame(engine::Device& device);

}  // namespace lobby
