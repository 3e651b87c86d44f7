#pragma once

namespace engine {
class GameObject;
}

namespace shell {

class EditProfileController;

// Builds the profile editor under `parent`, hidden: "ProfileEditor" with
// "NameInput", "NameProblem", "Avatars" (one "AvatarN" or "AvatarFb" button
// each, its "Picture" and "Frame"), "SaveButton" and "CloseButton".
// `menuName` and `menuAvatar` are the menu's name text and picture.
EditProfileController& buildProfileEditor(engine::GameObject& parent, engine::GameObject* menuName,
                                          engine::GameObject* menuAvatar);

}  // namespace shell
