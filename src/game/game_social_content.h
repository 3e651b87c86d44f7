#pragma once

namespace engine {
class GameObject;
}

namespace game {

class GameGUIController;

// The social parts of "GameScene": the in-match menu ("FriendMenuButton" opens
// "InMatchMenu/Panel" with "AddFriendButton", "LeaveButton", "CloseButton"), the
// friend-request dialog ("FriendRequestDialog/Panel" with "Text", "AcceptButton",
// "DeclineButton") and its confirmation ("AddedFriendWindow/Text"), and the
// quick-chat picker in "ChatWindow" ("Texts/Text<i>", "Emoji/Emoji<i>"),
// which sends into the local player's bubble ("Bubbles/Bubble0").
void buildSocialContent(engine::GameObject& root, GameGUIController& gui);

}  // namespace game
