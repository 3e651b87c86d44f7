#pragma once

#include <string_view>

#include "engine/component.h"

namespace engine {
class GameObject;
class Toggle;
}  // namespace engine

namespace shell {

// The settings window's five switches, each a device preference that holds 1
// while its feature is off. A change is stored and saved at once; sound also
// sets the volume, and notifications switched off cancel the pending one.
class SettingsWindowController : public engine::Component {
 public:
  static constexpr int kPendingNotificationId = 1;

  engine::GameObject* Sounds = nullptr;
  engine::GameObject* Vibrations = nullptr;
  engine::GameObject* Notifications = nullptr;
  engine::GameObject* FriendsRequests = nullptr;
  engine::GameObject* PrivateRoomRequests = nullptr;

  // Sets the switches whose feature is stored off, then listens to all five.
  void Start() override;

 private:
  void onChange(std::string_view key, bool on);
};

}  // namespace shell
