// PlayFabManager, the opponents' seats: slots filled from the players' user
// data, with their names and pictures, and shown on the waiting screen.
#include <charconv>
#include <memory>

#include "engine/device.h"
#include "engine/http.h"
#include "engine/log.h"
#include "lobby/avatar_download.h"
#include "lobby/control_avatars.h"
#include "lobby/play_fab_manager.h"
#include "match/game_manager.h"
#include "services/backend_service.h"
#include "services/service_hub.h"

namespace lobby {
namespace {

constexpr double kDownloadPollSeconds = 0.05;

std::optional<std::string> valueOf(const services::UserData& data, const std::string& key) {
  const auto it = data.find(key);
  if (it == data.end()) return std::nullopt;
  return it->second;
}

// A decimal avatar index; -1 when the text is none.
int avatarIndexOf(const std::string& text) {
  int index = -1;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), index);
  return ec == std::errc{} && end == text.data() + text.size() ? index : -1;
}

}  // namespace

int PlayFabManager::GetFirstFreeSlot() const {
  const auto& ids = device().singleton<match::GameManager>().opponentsIDs;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (!ids[i]) return static_cast<int>(i);
  }
  return 0;
}

void PlayFabManager::requestOpponentData(int slot, const std::string& id) {
  services::BackendService* backend = services::ServiceHub::of(device()).backend;
  if (backend == nullptr) {
    device().log().error("Get user data error: this device has no backend");
    return;
  }
  backend->getUserData(
      id, whileAlive([this, slot, id](const services::UserData& data) { fillSlotFromUserData(data, slot, id); }),
      whileAlive([this](const services::ServiceError& e) { device().log().error("Get user data error: " + e.message); }));
}

void PlayFabManager::fillSlotFromUserData(const services::UserData& data, int slot, const std::string& id) {
  const auto loggedType = valueOf(data, "LoggedType");
  if (!loggedType || (*loggedType != "Facebook" && !valueOf(data, "PlayerName"))) {
    device().log().error("ERROR");
    return;
  }
  const std::string avatarIndex = valueOf(data, "AvatarIndex").value_or("");
  const bool fbAvatar = avatarIndex == "fb";
  getOpponentData(data, slot, fbAvatar, fbAvatar ? 0 : avatarIndexOf(avatarIndex), id);
}

// The slot may have changed hands while the data was on its way (its player
// left and a newcomer took it); then only the count is told to the screen.
void PlayFabManager::getOpponentData(const services::UserData& data, int index, bool fbAvatar, int avatarIndex,
                                     const std::string& id) {
  auto& gm = device().singleton<match::GameManager>();
  const auto slot = static_cast<std::size_t>(index);
  const bool stillThere = gm.opponentsIDs[slot] == id;
  if (stillThere) gm.opponentsNames[slot] = valueOf(data, "PlayerName").value_or("Guest857643");
  const auto url = valueOf(data, "PlayerAvatarUrl");
  if (url && fbAvatar && stillThere) {
    startCoroutine(loadImageOpponent(*url, index, id));
    return;
  }
  if (stillThere && avatarIndex >= 0 && avatarIndex < static_cast<int>(avatarSprites.size())) {
    gm.opponentsAvatars[slot] = avatarSprites[static_cast<std::size_t>(avatarIndex)];
  }
  showJoinedSlot(index, id);
}

// Whatever goes wrong with the download, the player is still shown, without a picture.
engine::Task PlayFabManager::loadImageOpponent(std::string url, int index, std::string id) {
  if (!AvatarDownload::isAllowedAddress(url)) {
    device().log().warn("Opponent picture not used: not an http or https address");
    showJoinedSlot(index, id);
    co_return;
  }
  auto answer = std::make_shared<std::optional<engine::HttpResponse>>();
  device().http().getBytes(url, [answer](engine::HttpResponse r) { *answer = std::move(r); });
  const double deadline = device().realTime() + AvatarDownload::kTimeoutSeconds;
  // A named awaitable: GCC 12 destroys temporaries of a co_await expression twice.
  const std::optional<engine::HttpResponse>* arrived = answer.get();
  auto answeredOrLate = engine::waitUntil(
      [this, arrived, deadline] { return arrived->has_value() || device().realTime() >= deadline; },
      kDownloadPollSeconds);
  co_await answeredOrLate;
  std::optional<match::Picture> picture;
  if (answer->has_value()) {
    picture = AvatarDownload::accept(device(), url, **answer);
  } else {
    device().log().warn("Opponent picture not used: no answer within " +
                        std::to_string(static_cast<int>(AvatarDownload::kTimeoutSeconds)) + " s");
  }
  auto& gm = device().singleton<match::GameManager>();
  const auto slot = static_cast<std::size_t>(index);
  if (picture && gm.opponentsIDs[slot] == id) gm.opponentsAvatars[slot] = *picture;
  showJoinedSlot(index, id);
}

void PlayFabManager::showJoinedSlot(int slot, const std::string& id) {
  if (ControlAvatars* screen = waitingScreen()) screen->PlayerJoined(slot, id);
}

}  // namespace lobby
