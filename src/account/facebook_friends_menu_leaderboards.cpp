// FacebookFriendsMenu, the leaderboard window: rows in rank order and the
// player's own line.
#include "account/facebook_friends_menu.h"
#include "account/play_fab_friend_script.h"
#include "account/shown_name.h"
#include "engine/device.h"
#include "engine/game_object.h"
#include "engine/image.h"
#include "engine/object_edits.h"
#include "engine/text.h"
#include "match/game_manager.h"

namespace account {

// The rows of an earlier opening go first, so that rows and ranks stay one list.
void FacebookFriendsMenu::addLeaderboardsToMenu(const std::vector<std::string>& playfabIDs,
                                                const std::vector<std::string>& playfabFBName,
                                                const std::vector<std::string>& /*playfabFBID*/, int position) {
  destroyRows(LeaderboardsObjects);
  leaderboardsMenu->setActive(true);
  // Stops at the shorter of the two lists, so an id without a name gets no row. r is the rank and
  // r - 1 the index: with position -1 the first entry reads "1." and the second "2."; with
  // position 57 both read "57.".
  for (std::size_t r = 1; r <= playfabFBName.size() && r <= playfabIDs.size(); ++r) {
    engine::GameObject& row = makeRow(leaderboardPrefab2, *listLeaderboards, r - 1, playfabIDs[r - 1]);
    textAt(row, "FriendName")->text = shownName(playfabFBName[r - 1]);
    textAt(row, "Position")->text = std::to_string(position == -1 ? static_cast<int>(r) : position) + ".";
    // Rows are appended in index order, so entry r - 1 here is the row that updateNameLeaderboards
    // later looks up as i.
    LeaderboardsObjects.push_back(&row);
  }
}

// User-data answers may come after the window was closed or refilled. Checking both index and id
// drops such a late answer instead of writing one player's name and coins into another's row.
void FacebookFriendsMenu::updateNameLeaderboards(int i, const std::string& text, const std::string& id,
                                                 const std::string& coins) {
  engine::GameObject* row = rowOf(LeaderboardsObjects, i, id);
  if (row == nullptr) return;
  row->setActive(true);
  textAt(*row, "FriendName")->text = shownName(text);
  textAt(*row, "CoinsCount")->text = coins;
}

void FacebookFriendsMenu::updateMyLeaderboardObject(const std::string& position) {
  const auto& gm = device().singleton<match::GameManager>();
  // With no own picture yet, the image keeps what it already shows.
  if (!gm.avatarMy.empty() && myLeaderboardAvatar != nullptr) myLeaderboardAvatar->picture = gm.avatarMy;
  if (myLeaderboardName != nullptr) myLeaderboardName->text = gm.nameMy;
  if (myLeaderboardCoins != nullptr) myLeaderboardCoins->text = std::to_string(gm.myPlayerData.GetCoins());
  if (myLeaderboardPosition != nullptr) myLeaderboardPosition->text = position + ".";
}

// The three lists are ignored, since addLeaderboardsToMenu has already made the rows; this only
// brings the window up.
void FacebookFriendsMenu::showLeaderboards(const std::vector<std::string>& /*friendsNames*/,
                                           const std::vector<std::string>& /*friendsIDs*/,
                                           const std::vector<std::string>& /*friendsAvatars*/) {
  leaderboardsMenu->setActive(true);
}

void FacebookFriendsMenu::hideLeaderboards() {
  destroyRows(LeaderboardsObjects);
  leaderboardsMenu->setActive(false);
}

}  // namespace account
