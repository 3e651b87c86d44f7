#pragma once

namespace engine {
class GameObject;
}

namespace shell {

class EditProfileController;
class PlayerInfoController;

// Builds the player card under `parent`: "PlayerCard" holding the controller
// and its hidden "Window" with "Avatar", "Name", the value rows
// ("TotalEarnings/Value", "Coins/Value", "GamesPlayed/Value", "GamesWon/Value",
// "WinRate/Value", "TwoPlayerWins/Value", "FourPlayerWins" with its "Label"
// and "Value"), "AddFriendButton", "EditProfileButton" and "CloseButton".
PlayerInfoController& buildPlayerCard(engine::GameObject& parent);

// Builds the profile editor under `parent`, hidden: "ProfileEditor" with
// "NameInput", "NameProblem", "Avatars" (one "AvatarN" or "AvatarFb" button
// each, its "Picture" and "Frame"), "SaveButton" and "CloseButton".
// `menuName` and `menuAvatar` are the menu's name text and picture.
EditProfileController& buildProfileEditor(engine::GameObject& parent, engine::GameObject* menuName,
                                          engine::GameObject* menuAvatar);

}  // namespace shell
