#pragma once

#include <map>
#include <string>

namespace engine {
class Device;
}

namespace game {

// Writes values of the local player's backend record: the local record
// changes at once, the backend write follows and is sent again when it
// fails, a few times at most.
void UpdateUserData(engine::Device& device, const std::map<std::string, std::string>& values);

}  // namespace game
