/*
 * Builds and runs the friends window. addPlayFabFriends replaces all rows, and makeRow asks the
 * backend for each friend's avatar data; names and presence that arrive later go through
 * updateName and updateFriendStatus, which recognise a row by the id in its PlayFabFriendScript.
 * Work that touches a row is tied to it: backend callbacks are wrapped in the row's whileAlive and
 * picture downloads run as its coroutines. The downloads share the counter downloading_, which
 * limits how many run at once. hideFriends destroys the rows, so each opening starts from an empty
 * list.
 */
#include "account/facebook_friends_menu.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>

#include "account/play_fab_friend_script.h"
#include "account/shown_name.h"
#include "account/static_game_variables_controller.h"
#include "config/static_strings.h"
#include "engine/button.h"
#include "engine/device.h"
#include "engine/game_object.h"
#include "engine/http.h"
#include "engine/image.h"
#include "engine/input_field.h"
#include "engine/log.h"
#include "engine/object_edits.h"
#include "engine/text.h"
#include "lobby/avatar_download.h"
#include "lobby/play_fab_manager.h"
#include "match/game_manager.h"
#include "services/backend_service.h"
#include "services/chat_service.h"
#include "services/service_hub.h"
#include "services/social_network.h"

namespace account {
namespace {

constexpr double kDownloadPollSeconds = 0.05;
constexpr engine::Color kRed{1, 0, 0, 1};
constexpr engine::Color kGreen{0, 1, 0, 1};

std::string lowered(std::string text) {
  // The parameter is unsigned char because std::tolower is undefined for negative values, which a
  // plain char can hold for the bytes of a UTF-8 name.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The built-in avatars of the device's container (the default set when there is none).
std::vector<match::Picture> builtInAvatars(engine::Device& device) {
  engine::GameObject* container = device.find(StaticGameVariablesController::kObjectName);
  auto* variables = container != nullptr ? container->getComponent<StaticGameVariablesController>() : nullptr;
  return variables != nullptr ? variables->avatars : StaticGameVariablesController().avatars;
}

// A built-in avatar's index; none for anything else, so a forged index gives the default picture.
std::optional<std::size_t> avatarIndexOf(const std::string& text, std::size_t avatars) {
  std::size_t index = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), index);
  // The whole text must be a number below the count. With 20 avatars "7" gives 7, while "20",
  // "7a", "-1" and an empty text give none.
  if (ec != std::errc{} || end != text.data() + text.size() || index >= avatars) return std::nullopt;
  return index;
}

// Frees its download place when the download ends or its row goes.
struct DownloadPlace {
  // The body needs this->count: the parameter of the same name has been moved from and is null by
  // then.
  explicit DownloadPlace(std::shared_ptr<int> count) : count(std::move(count)) { ++*this->count; }
  ~DownloadPlace() { --*count; }
  // A copy would give the same place back twice, and the counter would fall below the real number
  // of downloads.
  DownloadPlace(const DownloadPlace&) = delete;
  DownloadPlace& operator=(const DownloadPlace&) = delete;
  std::shared_ptr<int> count;
};

// Owned by the row, so the image it fills lives as long as it runs.
engine::Task downloadPicture(engine::Device& device, std::shared_ptr<int> downloading, std::string url,
                             engine::Image* image) {
  // The wait borrows a raw pointer; the coroutine's own downloading parameter keeps the counter
  // alive until it ends.
  const int* busy = downloading.get();
  auto placeFree = engine::waitUntil([busy] { return *busy < FacebookFriendsMenu::kDownloadsAtOnce; },
                                     kDownloadPollSeconds);
  co_await placeFree;
  const DownloadPlace place(downloading);
  // The HTTP callback holds its own share of the answer, so a reply that comes after the timeout,
  // or after the row has gone, still writes to valid memory and is then dropped.
  auto answer = std::make_shared<std::optional<engine::HttpResponse>>();
  device.http().getBytes(url, [answer](engine::HttpResponse r) { *answer = std::move(r); });
  // The time is counted from the request, not from the start of the coroutine, so queuing for a
  // place does not use up the timeout.
  const double deadline = device.realTime() + lobby::AvatarDownload::kTimeoutSeconds;
  const std::optional<engine::HttpResponse>* arrived = answer.get();
  auto answeredOrLate = engine::waitUntil(
      [&device, arrived, deadline] { return arrived->has_value() || device.realTime() >= deadline; },
      kDownloadPollSeconds);
  co_await answeredOrLate;
  if (!answer->has_value()) {
    device.log().warn("Friend picture not used: no answer in time");
    co_return;
  }
  // An answer that accept turns down leaves the image with the picture it already has.
  if (auto picture = lobby::AvatarDownload::accept(device, url, **answer)) image->picture = *picture;
}

}  // namespace

void FacebookFriendsMenu::Start() {
  auto& gm = device().singleton<match::GameManager>();
  gm.facebookFriendsMenu = this;
  // Without a manager at this moment the menu is registered with GameManager alone.
  if (gm.playfabManager != nullptr) gm.playfabManager->facebookFriendsMenu = this;
}

// The menu goes with its scene; nothing may keep pointing at it.
void FacebookFriendsMenu::OnDestroy() {
  auto& gm = device().singleton<match::GameManager>();
  // Each pointer is cleared only if it still names this menu, so a menu that registered later is
  // not cut off.
  if (gm.facebookFriendsMenu == this) gm.facebookFriendsMenu = nullptr;
  if (gm.playfabManager != nullptr && gm.playfabManager->facebookFriendsMenu == this) {
    gm.playfabManager->facebookFriendsMenu = nullptr;
  }
}

engine::GameObject& FacebookFriendsMenu::makeRow(const RowTemplate& prefab, engine::GameObject& parent,
                                                 std::size_t index, const std::string& id) {
  engine::GameObject& row = prefab(parent, index);
  row.getComponent<PlayFabFriendScript>()->playfabID = id;
  if (engine::GameObject* avatar = row.findPath("Avatar/FriendAvatar")) {
    if (auto* image = avatar->getComponent<engine::Image>()) getFriendImageUrl(id, *image, *avatar);
  }
  row.rect().scale = {1, 1};
  // Rows start hidden. addPlayFabFriends shows those whose name is known, and updateName shows the
  // others when their name arrives.
  row.setActive(false);
  return row;
}

void FacebookFriendsMenu::destroyRows(std::vector<engine::GameObject*>& rows) {
  for (engine::GameObject* row : rows) row->destroy();
  rows.clear();
}

engine::GameObject* FacebookFriendsMenu::rowOf(const std::vector<engine::GameObject*>& rows, int i,
                                               const std::string& id) {
  // The position alone is not enough: after the list is rebuilt, row 2 may belong to another
  // friend. A name requested for the old one then fails the id check and gets null instead of
  // landing on the wrong row.
  if (i < 0 || static_cast<std::size_t>(i) >= rows.size()) return nullptr;
  engine::GameObject* row = rows[static_cast<std::size_t>(i)];
  return row->getComponent<PlayFabFriendScript>()->playfabID == id ? row : nullptr;
}

// The rows of an earlier opening go first: the list holds only this opening's friends.
void FacebookFriendsMenu::addPlayFabFriends(const std::vector<std::string>& playfabIDs,
                                            const std::vector<std::string>& playfabFBName,
                                            const std::vector<std::string>& /*playfabFBID*/) {
  // Set before any row is made, because the avatar answers index into playersAvatars.
  playersAvatars = builtInAvatars(device());
  destroyRows(friendsObjects);
  // Opened from the waiting screen too, which covers the menu's other screens.
  friendsMenu->setAsLastSibling();
  // Moved after the menu, so the confirmation stays in front of it.
  confirmDialog->setAsLastSibling();
  friendsMenu->setActive(true);
  for (std::size_t i = 0; i < playfabIDs.size(); ++i) {
    const std::string id = playfabIDs[i];
    // The name list may be shorter than the id list. With three ids and two names the last row
    // gets an empty name and stays hidden until updateName fills it.
    const std::string name = i < playfabFBName.size() ? shownName(playfabFBName[i]) : std::string();
    engine::GameObject& row = makeRow(friendPrefab2, *list, i, id);
    textAt(row, "FriendName")->text = name;
    auto* challenge = row.findPath("InviteFriendButton")->getComponent<engine::Button>();
    challenge->removeAllListeners();
    challenge->addListener([this, id] { ChallengeFriend(id); });
    auto* remove = row.findPath("DeleteFriend")->getComponent<engine::Button>();
    remove->removeAllListeners();
    // The name is read from the row at the click rather than captured here, since updateName may
    // have changed it in between.
    remove->addListener([this, id, &row] { RemoveFriend(id, textAt(row, "FriendName")->text, row); });
    friendsObjects.push_back(&row);
    row.setActive(!name.empty());
  }
}

void FacebookFriendsMenu::updateName(int i, const std::string& text, const std::string& id) {
  engine::GameObject* row = rowOf(friendsObjects, i, id);
  if (row == nullptr) return;
  textAt(*row, "FriendName")->text = shownName(text);
  row->setActive(true);
}

void FacebookFriendsMenu::getFriendImageUrl(const std::string& id, engine::Image& image, engine::GameObject& imobject) {
  services::BackendService* backend = services::ServiceHub::of(device()).backend;
  if (backend == nullptr) return;
  // The avatar sits at "Avatar/FriendAvatar", so two parents up is the row whose script guards the
  // callbacks.
  auto* row = imobject.parent()->parent()->getComponent<PlayFabFriendScript>();
  backend->getUserData(
      id,
      row->whileAlive([this, &image, &imobject, row](const services::UserData& data) {
        // The avatar object is shown before the data is examined, so a player without an
        // AvatarIndex appears with the picture the image already has.
        imobject.setActive(true);
        const auto index = data.find("AvatarIndex");
        if (index == data.end()) return;
        // "fb" sends the picture to PlayerAvatarUrl; any other value is read as an index. With 20
        // avatars "3" picks the fourth, while "abc" or "99" falls back to the first. With no
        // avatars at all the image is left alone, as even index 0 would be out of range.
        if (index->second != "fb") {
          const auto built = avatarIndexOf(index->second, playersAvatars.size());
          if (!playersAvatars.empty()) image.picture = playersAvatars[built.value_or(0)];
          return;
        }
        const auto url = data.find("PlayerAvatarUrl");
        if (url != data.end()) loadImage(url->second, image, *row);
      }),
      row->whileAlive([this](const services::ServiceError& e) { device().log().error("Playfab Error: " + e.message); }));
}

void FacebookFriendsMenu::loadImage(const std::string& url, engine::Image& image, PlayFabFriendScript& row) {
  // Checked before the download is queued, so a refused address takes no place and sends no
  // request.
  if (!lobby::AvatarDownload::isAllowedAddress(url)) {
    device().log().warn("Friend picture not used: not an http or https address");
    return;
  }
  row.startCoroutine(downloadPicture(device(), downloading_, url, &image));
}

void FacebookFriendsMenu::updateFriendStatus(int status, const std::string& id) {
  // Any other status leaves the row's last text and colour as they are.
  if (status != services::chat_status::Offline && status != services::chat_status::Online) return;
  const bool online = status == services::chat_status::Online;
  for (engine::GameObject* row : friendsObjects) {
    auto* script = row->getComponent<PlayFabFriendScript>();
    // The loop goes on after a match, so an id listed twice is updated in both rows.
    if (script->playfabID != id) continue;
    if (script->statusIndicatorText != nullptr) {
      script->statusIndicatorText->getComponent<engine::Text>()->text = online ? "Online" : "Offline";
    }
    if (script->statusIndicator != nullptr) {
      script->statusIndicator->getComponent<engine::Image>()->tint = online ? kGreen : kRed;
    }
  }
}

void FacebookFriendsMenu::showFriends() {}

void FacebookFriendsMenu::showFriends(const std::vector<std::string>& /*friendsNames*/,
                                      const std::vector<std::string>& /*friendsIDs*/,
                                      const std::vector<std::string>& /*friendsAvatars*/) {}

void FacebookFriendsMenu::FilterFriends() {
  // The match is a substring test on lowered text: "an" keeps "Anna" and "Dan" and hides "Bob". An
  // empty filter is found in every name, so clearing the field brings back all named rows.
  const std::string filter = lowered(filterInputField != nullptr ? filterInputField->text() : std::string());
  for (engine::GameObject* row : friendsObjects) {
    const std::string& name = textAt(*row, "FriendName")->text;
    // A row without a name is not shown here; it is still waiting for updateName.
    if (!name.empty()) row->setActive(true);
    if (lowered(name).find(filter) == std::string::npos) row->setActive(false);
  }
}

void FacebookFriendsMenu::ChallengeFriend(const std::string& id) {
  hideFriends();
  auto& gm = device().singleton<match::GameManager>();
  if (gm.playfabManager == nullptr) return;
  // The message joins the stake and the room with a semicolon: 500 coins and room "1234" give
  // "500;1234".
  gm.playfabManager->challengeFriend(id, std::to_string(gm.payoutCoins) + ";" + gm.privateRoomID);
}

void FacebookFriendsMenu::RemoveFriend(const std::string& id, const std::string& name, engine::GameObject& friendRow) {
  confirmDialog->setActive(true);
  confirmDialogText->text = "Remove " + name + " from your friends?";
  if (removeResultText != nullptr) removeResultText->text.clear();
  // One dialog button serves every row. Without this, confirming would also remove the friends
  // asked about earlier.
  confirmDialogButton->removeAllListeners();
  confirmDialogButton->addListener([this, id, &friendRow] { removeFriendRequest(id, friendRow); });
}

// The row may go (window closed) before the answer; it is looked up again then.
void FacebookFriendsMenu::removeFriendRequest(const std::string& id, engine::GameObject& friendRow) {
  services::BackendService* backend = services::ServiceHub::of(device()).backend;
  if (backend == nullptr) return;
  auto* row = friendRow.getComponent<PlayFabFriendScript>();
  backend->removeFriend(
      id, row->whileAlive([&friendRow] { friendRow.setActive(false); }),
      row->whileAlive([this](const services::ServiceError& e) {
        device().log().error("Error removing friend: " + e.code);
        if (removeResultText != nullptr) removeResultText->text = "The friend could not be removed: " + e.message;
      }));
}

void FacebookFriendsMenu::showChallengeNotice(const std::string& message) {
  if (challengeNotice == nullptr) return;
  if (challengeNoticeText != nullptr) challengeNoticeText->text = message;
  challengeNotice->setAsLastSibling();
  challengeNotice->setActive(true);
}

// The social friend's row is named by the social id it invites; pictures
// follow the same download rule as the backend rows'.
void FacebookFriendsMenu::AddFacebookFriend(const std::string& friendsNames, const std::string& friendsIDs,
                                            const std::string& friendsAvatars) {
  const std::string name = shownName(friendsNames);
  if (name.empty() || !friendPrefab || list == nullptr) return;
  // Appended behind the rows already present, unlike addPlayFabFriends, which clears them first:
  // with four rows this one gets index 4.
  engine::GameObject& row = friendPrefab(*list, friendsObjects.size());
  auto* script = row.getComponent<PlayFabFriendScript>();
  script->playfabID = friendsIDs;
  textAt(row, "FriendName")->text = name;
  auto* invite = row.findPath("InviteFriendButton")->getComponent<engine::Button>();
  invite->removeAllListeners();
  // The id is copied into the listener, because friendsIDs is a reference that need not outlive
  // this call.
  invite->addListener([this, id = friendsIDs] { InviteFriend(id); });
  row.rect().scale = {1, 1};
  friendsObjects.push_back(&row);
  if (engine::GameObject* avatar = row.findPath("Avatar/FriendAvatar")) {
    avatar->setActive(true);
    if (auto* image = avatar->getComponent<engine::Image>()) loadImage(friendsAvatars, *image, *script);
  }
}

void FacebookFriendsMenu::InviteFriend(const std::string& i) {
  services::SocialNetwork* social = services::ServiceHub::of(device()).social;
  if (social == nullptr) return;
  // The callbacks capture the device instead of this: the menu may go with its scene before the
  // player finishes the request. The manager is looked up when the answer comes, and a cancelled
  // request earns no coins.
  engine::Device& d = device();
  social->appRequest(
      std::string(config::StaticStrings::facebookInviteMessage), {i},
      [&d](const services::AppRequestResult& result) {
        if (result.cancelled) return;
        if (auto* manager = d.singleton<match::GameManager>().playfabManager)
          manager->addCoinsRequest(config::StaticStrings::rewardCoinsForFriendInvite);
      },
      [&d](const services::ServiceError& error) { d.log().warn("Invitation not sent: " + error.message); });
}

void FacebookFriendsMenu::hideFriends() {
  // Emptied so that the next opening does not start with an old filter in the field.
  if (filterInputField != nullptr) filterInputField->setText("");
  destroyRows(friendsObjects);
  friendsMenu->setActive(false);
}

}  // namespace account
