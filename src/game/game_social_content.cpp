/*
 * Adds the social parts of the match screen: a menu with add-friend, leave and close, a
 * friend-request dialog with its confirmation notice, and the quick-chat picker. The picker fills
 * the chat window made by the scene builder, so the controller's ChatWindow, ChatButton and bubble
 * 0 must be set beforehand. Menu and dialog share one pattern: an outer object stays active and
 * carries the logic and the animator, while an inner panel is switched on and off.
 */
#include "game/game_social_content.h"

#include "account/check_if_player_is_friend.h"
#include "account/play_fab_add_friend.h"
#include "chat/chat_window_controller.h"
#include "chat/photon_chat_listener2.h"
#include "engine/animator.h"
#include "engine/button.h"
#include "engine/game_object.h"
#include "engine/image.h"
#include "engine/text.h"
#include "game/game_gui_controller.h"
#include "lobby/screen_parts.h"

namespace game {
namespace {

constexpr double kDialogSeconds = 0.25;
// Has to agree with kCanvasWidth and kCanvasHeight of the scene.
constexpr engine::Vec2 kCanvas{1080, 1920};

// The picker: texts in three columns above the emoji, twelve to a row. It
// stops short of the chat toggle, which closes it again.
constexpr engine::Vec2 kPickerAt{0, -60};
// Centred at y -60, the window reaches down to -810, which leaves 20 units to the chat toggle's
// upper edge at -830.
constexpr engine::Vec2 kPickerSize{1040, 1500};
constexpr int kTextColumns = 3;
constexpr engine::Vec2 kTextButton{330, 50};
constexpr double kTextsTop = 700;
constexpr int kEmojiColumns = 12;
constexpr double kEmojiButton = 80;
// Text rows are 52 units apart from 700 down, so 18 rows, or 54 texts, fit above the emoji: the
// last ends at -209, and the first emoji row begins at -223.
constexpr double kEmojiTop = -260;
constexpr int kEmojiPictures = 72;

// Called by the picker with a running index, which fills the grid row by row. Index 5 gives column
// 2 and row 1, so the button lies at x 335, y 648; the middle column is centred on x 0.
engine::GameObject& textButton(engine::GameObject& parent, std::size_t index) {
  const auto column = static_cast<double>(index % kTextColumns);
  const auto row = static_cast<double>(index / kTextColumns);
  const engine::Vec2 at{(column - 1) * (kTextButton.x + 5), kTextsTop - row * (kTextButton.y + 2)};
  engine::Button& button = lobby::addButton(parent, "Text" + std::to_string(index), "", at, kTextButton);
  if (engine::GameObject* label = button.gameObject().findPath("Label")) {
    if (auto* text = label->getComponent<engine::Text>()) text->fontSize = 26;
  }
  return button.gameObject();
}

engine::GameObject& emojiButton(engine::GameObject& parent, std::size_t index) {
  const auto column = static_cast<double>(index % kEmojiColumns);
  const auto row = static_cast<double>(index / kEmojiColumns);
  // Dividing by 2.0 keeps the half column that centres an even number of columns: the first lies
  // at (0 - 5.5) * 80 = -440 and the last at 440. Integer division would shift the whole grid by
  // 40.
  const engine::Vec2 at{(column - (kEmojiColumns - 1) / 2.0) * kEmojiButton, kEmojiTop - row * kEmojiButton};
  engine::GameObject& button = lobby::addPicture(parent, "Emoji" + std::to_string(index), "", at,
                                                 {kEmojiButton - 6, kEmojiButton - 6});
  button.addComponent<engine::Button>();
  return button;
}

void buildQuickChat(engine::GameObject& root, GameGUIController& gui) {
  engine::GameObject& window = *gui.ChatWindow;
  window.rect().anchoredPosition = kPickerAt;
  window.rect().size = kPickerSize;
  // The picker sits on an object of its own, not on the window, so that it stays active while the
  // window is hidden.
  auto& picker = root.addChild("QuickChat").addComponent<chat::ChatWindowController>();
  picker.gridView = &window.addChild("Texts");
  picker.horizontalEmojiView = &window.addChild("Emoji");
  // Plain functions stand in for prefabs: the picker gets its buttons by calling them.
  picker.ChatMessageButtonPrefab = textButton;
  picker.ChatEmojiButtonPrefab = emojiButton;
  picker.ChatButton = gui.ChatButton;
  picker.chatWindow = &window;
  // Bubble 0 is the local player's, as layOutFrames puts the device's own seat at position 0.
  picker.myChatBubble = gui.PlayersChatBubbles[0];
  picker.myChatBubbleText = gui.PlayersChatBubblesText[0];
  picker.myChatBubbleImage = gui.PlayersChatBubblesImage[0];
  // The same names in the same order as the controller's emojiSprites, so that an index means the
  // same picture in both lists.
  for (int g = 0; g < kEmojiPictures; ++g) picker.emojiSprites.push_back("emoji_" + std::to_string(g));
}

engine::GameObject& holder(engine::GameObject& root, const char* name) {
  engine::GameObject& object = root.addChild(name);
  object.rect().size = kCanvas;
  return object;
}

void buildInMatchMenu(engine::GameObject& root) {
  engine::GameObject& menu = holder(root, "InMatchMenu");
  auto& addFriend = menu.addComponent<account::PlayFabAddFriend>();
  addFriend.menuObject = &menu;
  engine::GameObject& panel = lobby::addPicture(menu, "Panel", lobby::kPanelPicture, {0, 0}, {700, 420});
  auto& animator = menu.addComponent<engine::Animator>();
  animator.addState("ShowMenuAnimation", kDialogSeconds);
  // The panel is switched off when the state ends, not when it begins, so the closing animation
  // can still be seen.
  animator.addState("hideMenuAnimation", kDialogSeconds, [&panel] { panel.setActive(false); });
  engine::Button& befriend = lobby::addButton(panel, "AddFriendButton", "Add friend", {0, 120}, {500, 110}, "button_green");
  befriend.addListener([&addFriend] { addFriend.AddFriend(); });
  lobby::addButton(panel, "LeaveButton", "Leave", {0, 0}, {500, 110}, "button_red")
      .addListener([&addFriend] { addFriend.LeaveGame(); });
  lobby::addButton(panel, "CloseButton", "Close", {0, -120}, {500, 110})
      .addListener([&addFriend] { addFriend.hideMenu(); });
  auto& check = panel.addComponent<account::CheckIfPlayerIsFriend>();
  check.AddFriendButton = &befriend.gameObject();
  check.mainObject = &panel;
  panel.setActive(false);
  // The panel is activated before showMenu, because the end of the last hide animation left it
  // inactive and the opening would otherwise not be visible.
  lobby::addButton(root, "FriendMenuButton", "...", {480, 760}, {90, 90}).addListener([&addFriend, &panel] {
    panel.setActive(true);
    addFriend.showMenu();
  });
}

void buildFriendRequestDialog(engine::GameObject& root, GameGUIController& gui) {
  // A child of the root and not of the dialog, so it can stay open after the dialog's panel has
  // gone. The match controller and the dialog both get a pointer to it.
  engine::GameObject& confirmation = lobby::addPicture(root, "AddedFriendWindow", lobby::kPanelPicture, {0, 0}, {800, 400});
  engine::Text& confirmationText = lobby::addLabel(confirmation, "Text", "", {0, 60}, {760, 160}, 40);
  lobby::addButton(confirmation, "CloseButton", "OK", {0, -110}, {300, 100}, "button_green")
      .addListener([&confirmation] { confirmation.setActive(false); });
  confirmation.setActive(false);
  gui.addedFriendWindow = &confirmation;

  engine::GameObject& dialogObject = holder(root, "FriendRequestDialog");
  auto& dialog = dialogObject.addComponent<chat::PhotonChatListener2>();
  engine::GameObject& panel = lobby::addPicture(dialogObject, "Panel", lobby::kPanelPicture, {0, 0}, {900, 500});
  auto& animator = dialogObject.addComponent<engine::Animator>();
  animator.addState(chat::PhotonChatListener2::kShowState, kDialogSeconds);
  animator.addState(chat::PhotonChatListener2::kHideState, kDialogSeconds, [&panel] { panel.setActive(false); });
  dialog.animator = &animator;
  dialog.panel = &panel;
  dialog.text = &lobby::addLabel(panel, "Text", "", {0, 80}, {860, 160}, 40);
  engine::Button& accept = lobby::addButton(panel, "AcceptButton", "Accept", {-200, -150}, {340, 110}, "button_green");
  accept.addListener([&dialog] { dialog.accept(); });
  engine::Button& decline = lobby::addButton(panel, "DeclineButton", "Decline", {200, -150}, {340, 110}, "button_red");
  decline.addListener([&dialog] { dialog.hideDialog("rejected"); });
  dialog.acceptButton = &accept.gameObject();
  dialog.rejectButton = &decline.gameObject();
  dialog.addedFriendWindow = &confirmation;
  dialog.addedFriendText = &confirmationText;
  panel.setActive(false);
  // The controller gets the outer object, which holds the dialog component and stays active, not
  // the panel.
  gui.invitiationDialog = &dialogObject;
}

}  // namespace

// The menu is built before the dialog, so a friend request is drawn over an open menu.
void buildSocialContent(engine::GameObject& root, GameGUIController& gui) {
  buildInMatchMenu(root);
  buildFriendRequestDialog(root, gui);
  buildQuickChat(root, gui);
}

}  // namespace game
