/*
 * Assembles the menu's friends, leaderboard, removal, challenge and invitation windows from code
 * and hands the parts that change later to a FacebookFriendsMenu or a PhotonChatListener through
 * their pointer fields. buildFriendsWindows has to run first: it adds the FacebookFriendsMenu that
 * buildInvitationDialogs fetches from the same menuRoot and dereferences without a null check.
 * List rows are not made here; the row functions are stored in the menu as prefabs that take a
 * parent and an index. The windows start hidden, and their button listeners hold references to the
 * menu, the dialog or the window, so those must live as long as the buttons.
 */
#include "account/friends_windows_builder.h"

#include <string>

#include "account/facebook_friends_menu.h"
#include "account/play_fab_friend_script.h"
#include "chat/photon_chat_listener.h"
#include "engine/animator.h"
#include "engine/button.h"
#include "engine/device.h"
#include "engine/game_object.h"
#include "engine/image.h"
#include "engine/input_field.h"
#include "engine/text.h"
#include "lobby/control_avatars.h"
#include "lobby/play_fab_manager.h"
#include "lobby/screen_parts.h"
#include "lobby/set_my_data.h"
#include "match/game_manager.h"

namespace account {
namespace {

constexpr double kRowHeight = 150;
// A row's y is kListTop minus index times kRowHeight: row 0 sits at 520 and row 3 at 520 - 450 =
// 70. With rows 140 high, a step of 150 leaves a gap of 10, so a taller kRowSize needs a larger
// kRowHeight.
constexpr double kListTop = 520;
constexpr engine::Vec2 kRowSize{940, 140};
constexpr double kDialogSeconds = 0.25;

// The base shared by the three kinds of row. The friend's picture lies inside the frame and starts
// inactive, so a row without a loaded picture shows the bare frame instead of a wrong face.
engine::GameObject& rowHolder(engine::GameObject& parent, std::size_t index) {
  engine::GameObject& row = lobby::addPicture(parent, "Row" + std::to_string(index), lobby::kPanelPicture,
                                              {0, kListTop - kRowHeight * static_cast<double>(index)}, kRowSize);
  engine::GameObject& avatar = lobby::addPicture(row, "Avatar", "avatar_frame", {-390, 0}, {120, 120});
  lobby::addPicture(avatar, "FriendAvatar", "avatar_0", {0, 0}, {110, 110}).setActive(false);
  return row;
}

// The script is added before the indicators because its fields receive them. Neither button gets
// an action here: the row's playfabID is still empty, so there is no friend yet to challenge or
// remove.
engine::GameObject& friendRow(engine::GameObject& parent, std::size_t index) {
  engine::GameObject& row = rowHolder(parent, index);
  auto& script = row.addComponent<PlayFabFriendScript>();
  lobby::addLabel(row, "FriendName", "", {-130, 20}, {360, 60}, 40);
  script.statusIndicator = &lobby::addPicture(row, "StatusIndicator", "", {-300, -35}, {24, 24});
  script.statusIndicatorText = &lobby::addLabel(row, "StatusText", "", {-180, -35}, {200, 40}, 28).gameObject();
  lobby::addButton(row, "InviteFriendButton", "Challenge", {180, 0}, {220, 90}, "button_green");
  lobby::addButton(row, "DeleteFriend", "Remove", {380, 0}, {150, 90}, "button_red");
  return row;
}

// An invitable friend of the social network: name, picture and an invite.
engine::GameObject& socialFriendRow(engine::GameObject& parent, std::size_t index) {
  engine::GameObject& row = rowHolder(parent, index);
  // Carries the row's id and its whileAlive guard; the two status pointers stay null in this kind
  // of row.
  row.addComponent<PlayFabFriendScript>();
  lobby::addLabel(row, "FriendName", "", {-130, 0}, {360, 60}, 40);
  lobby::addButton(row, "InviteFriendButton", "Invite", {280, 0}, {260, 90}, "button_blue");
  return row;
}

// The columns use the same x offsets as the player's own line in buildLeaderboardsWindow (-250, 20
// and 350), so a change here has to be made there too. Only the row is returned, which leaves the
// child names as the way to reach its labels.
engine::GameObject& leaderboardRow(engine::GameObject& parent, std::size_t index) {
  engine::GameObject& row = rowHolder(parent, index);
  row.addComponent<PlayFabFriendScript>();
  lobby::addLabel(row, "Position", "", {-250, 0}, {120, 60}, 40);
  lobby::addLabel(row, "FriendName", "", {20, 0}, {360, 60}, 40);
  lobby::addLabel(row, "CoinsCount", "", {350, 0}, {220, 60}, 40);
  return row;
}

void buildFriendsWindow(engine::GameObject& menuRoot, FacebookFriendsMenu& menu) {
  engine::GameObject& window = lobby::addPicture(menuRoot, "FriendsWindow", lobby::kScreenPicture, {0, 0}, lobby::kScreenSize);
  lobby::addLabel(window, "Title", "FRIENDS", {0, 820}, {800, 100}, 64);
  engine::GameObject& filter = lobby::addPicture(window, "FilterInputField", "input_field", {0, 680}, {800, 100});
  menu.filterInputField = &filter.addComponent<engine::InputField>();
  // The typed text is dropped because FilterFriends takes no argument; the field itself stays
  // reachable through menu.filterInputField.
  menu.filterInputField->addValueChangedListener([&menu](const std::string&) { menu.FilterFriends(); });
  // A separate parent keeps the rows apart from the title, filter and close button, so the list
  // can be emptied without touching them.
  menu.list = &window.addChild("List");
  lobby::addButton(window, "CloseButton", "Close", {0, -840}, {400, 110}, "button_red")
      .addListener([&menu] { menu.hideFriends(); });
  menu.friendsMenu = &window;
  // The two prefabs are not interchangeable: only friendRow sets the status indicator pointers and
  // has a DeleteFriend button.
  menu.friendPrefab = socialFriendRow;
  menu.friendPrefab2 = friendRow;

  // A child of menuRoot rather than of the friends window, so it has its own active flag and is
  // hidden separately below.
  engine::GameObject& confirm = lobby::addPicture(menuRoot, "RemoveFriendDialog", lobby::kPanelPicture, {0, 0}, {900, 520});
  menu.confirmDialogText = &lobby::addLabel(confirm, "Text", "", {0, 120}, {820, 160}, 44);
  menu.removeResultText = &lobby::addLabel(confirm, "Result", "", {0, 10}, {820, 80}, 32);
  engine::Button& yes = lobby::addButton(confirm, "ConfirmButton", "Remove", {-180, -160}, {300, 100}, "button_red");
  // Unlike Cancel, this button gets no listener here, since the friend to remove is not known
  // while the window is being built.
  menu.confirmDialogButton = &yes;
  lobby::addButton(confirm, "CancelButton", "Cancel", {180, -160}, {300, 100})
      .addListener([&confirm] { confirm.setActive(false); });
  menu.confirmDialog = &confirm;
  window.setActive(false);
  confirm.setActive(false);
}

void buildLeaderboardsWindow(engine::GameObject& menuRoot, FacebookFriendsMenu& menu) {
  engine::GameObject& window =
      lobby::addPicture(menuRoot, "LeaderboardsWindow", lobby::kScreenPicture, {0, 0}, lobby::kScreenSize);
  lobby::addLabel(window, "Title", "LEADERBOARD", {0, 820}, {800, 100}, 64);
  menu.listLeaderboards = &window.addChild("List");
  // The player's own line stands outside the list, so refilling the rows leaves it in place.
  engine::GameObject& mine = lobby::addPicture(window, "MyLine", lobby::kPanelPicture, {0, -680}, kRowSize);
  menu.myLeaderboardPosition = &lobby::addLabel(mine, "Position", "", {-250, 0}, {120, 60}, 40);
  menu.myLeaderboardAvatar =
      lobby::addPicture(mine, "Avatar", "avatar_0", {-390, 0}, {110, 110}).getComponent<engine::Image>();
  menu.myLeaderboardName = &lobby::addLabel(mine, "Name", "", {20, 0}, {360, 60}, 40);
  menu.myLeaderboardCoins = &lobby::addLabel(mine, "Coins", "", {350, 0}, {220, 60}, 40);
  lobby::addButton(window, "CloseButton", "Close", {0, -840}, {400, 110}, "button_red")
      .addListener([&menu] { menu.hideLeaderboards(); });
  menu.leaderboardsMenu = &window;
  menu.leaderboardPrefab2 = leaderboardRow;
  window.setActive(false);
}

void buildChallengeNotice(engine::GameObject& menuRoot, FacebookFriendsMenu& menu) {
  engine::GameObject& notice = lobby::addPicture(menuRoot, "ChallengeNotice", lobby::kPanelPicture, {0, 0}, {860, 420});
  menu.challengeNoticeText = &lobby::addLabel(notice, "Text", "", {0, 70}, {800, 180}, 40);
  lobby::addButton(notice, "OkButton", "OK", {0, -120}, {300, 100}, "button_green")
      .addListener([&notice] { notice.setActive(false); });
  menu.challengeNotice = &notice;
  notice.setActive(false);
}

// Built after the waiting screen, which an invitation may find shown.
void buildInvitationDialog(engine::GameObject& menuRoot) {
  engine::GameObject& holder = menuRoot.addChild("InvitationDialog");
  holder.rect().size = lobby::kScreenSize;
  auto& dialog = holder.addComponent<chat::PhotonChatListener>();
  engine::GameObject& panel = lobby::addPicture(holder, "Panel", lobby::kPanelPicture, {0, 0}, {900, 620});
  // The panel is switched off by the hide state's callback, not by the buttons. They call
  // hideDialog with an answer, and a button that deactivated the panel itself would cut the 0.25
  // second hide animation short.
  auto& animator = holder.addComponent<engine::Animator>();
  animator.addState(chat::PhotonChatListener::kShowState, kDialogSeconds);
  animator.addState(chat::PhotonChatListener::kHideState, kDialogSeconds, [&panel] { panel.setActive(false); });
  dialog.animator = &animator;
  dialog.panel = &panel;
  dialog.text = &lobby::addLabel(panel, "Text", "", {0, 180}, {860, 160}, 44);
  lobby::addLabel(panel, "FeeLabel", "Entry fee", {-150, 40}, {300, 60}, 36);
  dialog.payoutCoinsText = &lobby::addLabel(panel, "PayoutCoinsText", "", {150, 40}, {300, 60}, 40);
  engine::Button& accept = lobby::addButton(panel, "AcceptButton", "Accept", {-200, -180}, {340, 110}, "button_green");
  accept.addListener([&dialog] { dialog.hideDialog(chat::PhotonChatListener::kAccepted); });
  engine::Button& reject = lobby::addButton(panel, "RejectButton", "Decline", {200, -180}, {340, 110}, "button_red");
  reject.addListener([&dialog] { dialog.hideDialog("rejected"); });
  // OK spans x from -150 to 150, while Accept ends at -30 and Decline starts at 30. It would
  // overlap both, so it is an alternative to the pair, and the dialog receives all three objects
  // to switch between them.
  engine::Button& ok = lobby::addButton(panel, "OkButton", "OK", {0, -180}, {300, 110});
  ok.addListener([&dialog] { dialog.hideDialog("ok"); });
  dialog.acceptButton = &accept.gameObject();
  dialog.rejectButton = &reject.gameObject();
  dialog.okButton = &ok.gameObject();
  engine::Device& device = menuRoot.device();
  // The waiting screen is looked up when the call comes, not now, so a matchPlayerObject set or
  // replaced later is still found. Without one, or without a SetMyData on it, the call does
  // nothing.
  dialog.showWaitingScreen = [&device] {
    engine::GameObject* matchPlayer = device.singleton<match::GameManager>().matchPlayerObject;
    if (auto* data = matchPlayer != nullptr ? matchPlayer->getComponent<lobby::SetMyData>() : nullptr) data->MatchPlayer();
  };
  // Only the panel is hidden; the holder with the chat listener and the animator stays active
  // while no invitation is shown.
  panel.setActive(false);
}

}  // namespace

void buildInvitationDialogs(engine::GameObject& menuRoot, lobby::ControlAvatars& waitingScreen) {
  buildChallengeNotice(menuRoot, *menuRoot.getComponent<FacebookFriendsMenu>());
  buildInvitationDialog(menuRoot);
  engine::Device& device = menuRoot.device();
  // Null entries and objects without a Button are skipped. The manager is fetched at each click,
  // so a click while playfabManager is null has no effect.
  for (engine::GameObject* invite : waitingScreen.InviteToJoinButtons) {
    if (auto* button = invite != nullptr ? invite->getComponent<engine::Button>() : nullptr) {
      button->addListener([&device] {
        if (auto* manager = device.singleton<match::GameManager>().playfabManager) manager->GetPlayfabFriends();
      });
    }
  }
}

// The component is added before the windows because both builders fill its fields and capture it
// in listeners. The two menu buttons do not activate a window themselves: they ask the
// PlayFabManager for the friends or the leaderboard.
FacebookFriendsMenu& buildFriendsWindows(engine::GameObject& menuRoot) {
  auto& menu = menuRoot.addComponent<FacebookFriendsMenu>();
  engine::Device& device = menuRoot.device();
  lobby::addButton(menuRoot, "FriendsButton", "Friends", {-300, -860}, {260, 110}).addListener([&device] {
    if (auto* manager = device.singleton<match::GameManager>().playfabManager) manager->GetPlayfabFriends();
  });
  lobby::addButton(menuRoot, "LeaderboardsButton", "Ranking", {300, -860}, {260, 110}).addListener([&device] {
    if (auto* manager = device.singleton<match::GameManager>().playfabManager) manager->GetLeaderboards();
  });
  buildFriendsWindow(menuRoot, menu);
  buildLeaderboardsWindow(menuRoot, menu);
  return menu;
}

}  // namespace account
