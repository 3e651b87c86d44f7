#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/task.h"
#include "match/picture.h"

namespace engine {
class Button;
class GameObject;
class Image;
class InputField;
class Text;
}  // namespace engine

namespace account {

class PlayFabFriendScript;

// The menu's friends window and leaderboard window (facebook_friends_menu_leaderboards.cpp).
// Rows are the friends' and ranked players' account ids; names and pictures arrive later, one
// user-data answer per row, in any order.
class FacebookFriendsMenu : public engine::Component {
 public:
  // Makes row `index` under the given parent: a PlayFabFriendScript and the children "FriendName",
  // "InviteFriendButton", "DeleteFriend", "Avatar/FriendAvatar" (leaderboard rows: "Position",
  // "CoinsCount").
  using RowTemplate = std::function<engine::GameObject&(engine::GameObject& parent, std::size_t index)>;
  // How many pictures download at once; the others wait their turn.
  static constexpr int kDownloadsAtOnce = 3;

  // Scene references
  engine::GameObject* list = nullptr;
  // Rows of invitable social-network friends: "FriendName", "InviteFriendButton", "Avatar/FriendAvatar".
  RowTemplate friendPrefab;
  RowTemplate friendPrefab2;
  engine::GameObject* friendsMenu = nullptr;
  engine::InputField* filterInputField = nullptr;
  engine::GameObject* confirmDialog = nullptr;
  engine::Text* confirmDialogText = nullptr;
  engine::Button* confirmDialogButton = nullptr;
  // Says whether the last removal was refused.
  engine::Text* removeResultText = nullptr;
  // Says why a challenge did not go out, or that the friend is offline.
  engine::GameObject* challengeNotice = nullptr;
  engine::Text* challengeNoticeText = nullptr;
  std::vector<engine::GameObject*> friendsObjects;
  std::vector<match::Picture> playersAvatars;

  engine::GameObject* listLeaderboards = nullptr;
  RowTemplate leaderboardPrefab2;
  engine::GameObject* leaderboardsMenu = nullptr;
  std::vector<engine::GameObject*> LeaderboardsObjects;
  engine::Image* myLeaderboardAvatar = nullptr;
  engine::Text* myLeaderboardName = nullptr;
  engine::Text* myLeaderboardCoins = nullptr;
  engine::Text* myLeaderboardPosition = nullptr;

  // Registers itself in GameManager; unregisters when it goes.
  void Start() override;
  void OnDestroy() override;

  // Friends
  // One hidden row per id, replacing the rows of an earlier opening; `playfabFBID` is not used.
  void addPlayFabFriends(const std::vector<std::string>& playfabIDs, const std::vector<std::string>& playfabFBName,
                         const std::vector<std::string>& playfabFBID);
  // Shows row i with a name, when row i is still the row of account `id`.
  void updateName(int i, const std::string& text, const std::string& id);
  // Fetches the account's user data and sets the row's picture from it.
  void getFriendImageUrl(const std::string& id, engine::Image& image, engine::GameObject& imobject);
  // 0 "Offline" in red, 2 "Online" in green, on every row of that id; other numbers change nothing.
  void updateFriendStatus(int status, const std::string& id);
  void showFriends();
  void showFriends(const std::vector<std::string>& friendsNames, const std::vector<std::string>& friendsIDs,
                   const std::vector<std::string>& friendsAvatars);
  // Shows the named rows whose name contains the filter text, case aside.
  void FilterFriends();
  // Closes the window and invites the friend to the player's private room.
  void ChallengeFriend(const std::string& id);
  // Shows the challenge notice with a message.
  void showChallengeNotice(const std::string& message);
  // Asks to confirm the removal of a friend.
  void RemoveFriend(const std::string& id, const std::string& name, engine::GameObject& friendRow);
  // Removes the friend at the backend; the row goes on success only.
  void removeFriendRequest(const std::string& id, engine::GameObject& friendRow);
  // Empties the filter, destroys the rows, hides the window.
  void hideFriends();
  // Social network: a row for one invitable friend (none without a name), and the invitation of
  // one friend, which earns the invite reward unless cancelled or refused.
  void AddFacebookFriend(const std::string& friendsNames, const std::string& friendsIDs,
                         const std::string& friendsAvatars);
  void InviteFriend(const std::string& i);
  // Downloads a picture into the row's image (http or https only, capped, a few at a time); the
  // download stops when the row goes.
  void loadImage(const std::string& url, engine::Image& image, PlayFabFriendScript& row);

  // Leaderboards (facebook_friends_menu_leaderboards.cpp)
  // Hidden rows numbered 1.. (or all `position` when it is not -1).
  void addLeaderboardsToMenu(const std::vector<std::string>& playfabIDs, const std::vector<std::string>& playfabFBName,
                             const std::vector<std::string>& playfabFBID, int position);
  // Shows row i with a name and coins, when row i is still the row of account `id`.
  void updateNameLeaderboards(int i, const std::string& text, const std::string& id, const std::string& coins);
  // The own-entry line: own picture, name and coins, and the position given.
  void updateMyLeaderboardObject(const std::string& position);
  void showLeaderboards(const std::vector<std::string>& friendsNames, const std::vector<std::string>& friendsIDs,
                        const std::vector<std::string>& friendsAvatars);
  void hideLeaderboards();

 private:
  engine::GameObject& makeRow(const RowTemplate& prefab, engine::GameObject& parent, std::size_t index,
                              const std::string& id);
  static void destroyRows(std::vector<engine::GameObject*>& rows);
  // Row i of `rows` when it is still there and still the row of account `id`.
  static engine::GameObject* rowOf(const std::vector<engine::GameObject*>& rows, int i, const std::string& id);

  std::shared_ptr<int> downloading_ = std::make_shared<int>(0);
};

}  // namespace account
