#pragma once

namespace engine {
class GameObject;
}

namespace account {

class PlayerInfoController;

// Builds the player card under `parent`, the one card of the menu and the
// match: "PlayerCard" holding the controller and its hidden "Window" with
// "Avatar", "Name", the value rows ("TotalEarnings/Value", "Coins/Value",
// "GamesPlayed/Value", "GamesWon/Value", "WinRate/Value",
// "TwoPlayerWins/Value", "FourPlayerWins" with its "Label" and "Value"),
// "AddFriendButton", "EditProfileButton" and "CloseButton", which hides the
// window. The scene binds the add-friend and edit buttons to what they do
// there.
PlayerInfoController& buildPlayerCard(engine::GameObject& parent);

}  // namespace account
