#pragma once

#include <optional>
#include <string>

#include "engine/component.h"

namespace engine {
class Animator;
class GameObject;
}  // namespace engine

namespace account {

// The in-match menu: befriend the opponent, leave the match, and the menu's own show and hide.
class PlayFabAddFriend : public engine::Component {
 public:
  // The panel's height once the add-friend control is gone.
  static constexpr double kHeightWithoutAddFriend = 260;

  engine::GameObject* menuObject = nullptr;

  // Hides the menu; online, tells the room and adds the first other player of the room as a friend.
  void AddFriend();
  void showMenu();
  void hideMenu();
  // Back to the menu, out of the room, with the match's data reset.
  void LeaveGame();

  // The room-service user id of the first other player of the room; none without one.
  static std::optional<std::string> firstOpponentId(engine::Device& device);
  // Hides the add-friend control of the in-match menu and shortens its panel.
  static void hideAddFriendControl(engine::GameObject* button, engine::GameObject* panel);

 private:
  void play(const char* state);
};

}  // namespace account
