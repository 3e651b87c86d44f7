#include "chat/photon_chat_listener.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>

#include "config/static_strings.h"
#include "engine/animator.h"
#include "engine/device.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/object_edits.h"
#include "engine/prefs.h"
#include "engine/text.h"
#include "match/game_manager.h"
#include "services/service_hub.h"

namespace chat {
namespace {

// Above every screen of the menu, the waiting screen included.
void showOnTop(engine::GameObject* object) {
  if (object == nullptr) return;
  object->setAsLastSibling();
  object->setActive(true);
}

std::optional<std::int64_t> intProperty(const services::Properties& props, const char* key) {
  const auto it = props.find(key);
  if (it == props.end()) return std::nullopt;
  if (const auto* number = std::get_if<std::int64_t>(&it->second)) return *number;
  return std::nullopt;
}

const services::RoomListEntry* listed(const services::RoomService& rooms, const std::string& code) {
  const auto& list = rooms.roomList();
  const auto it = std::find_if(list.begin(), list.end(), [&](const auto& entry) { return entry.name == code; });
  return it != list.end() ? &*it : nullptr;
}

}  // namespace

void PhotonChatListener::Start() {
  if (animator == nullptr) animator = gameObject().getComponent<engine::Animator>();
  device().singleton<match::GameManager>().invitationDialog = &gameObject();
  listened_ = services::ServiceHub::of(device()).rooms;
  if (listened_ != nullptr) listened_->addListener(*this);
}

// The room client may be gone already when the device shuts down.
void PhotonChatListener::OnDestroy() {
  auto& gm = device().singleton<match::GameManager>();
  if (gm.invitationDialog == &gameObject()) gm.invitationDialog = nullptr;
  if (listened_ != nullptr && services::ServiceHub::of(device()).rooms == listened_) listened_->removeListener(*this);
  listened_ = nullptr;
}

void PhotonChatListener::showInvitationDialog(int /*type*/, const std::string& name, const std::string& id,
                                              const std::string& room, int /*tableNumber*/) {
  if (device().prefs().getInt(config::StaticStrings::PrivateRoomKey, 0) != 0) {
    device().log().info("Invitations OFF");
    return;
  }
  int fee = 0;
  const auto [end, ec] = std::from_chars(id.data(), id.data() + id.size(), fee);
  if (id.empty() || ec != std::errc{} || end != id.data() + id.size() || fee < 0) return;
  fee_ = fee;
  leftRoom = false;
  Joined = false;
  if (payoutCoinsText != nullptr) payoutCoinsText->text = id;
  show(rejectButton, true);
  show(acceptButton, true);
  show(okButton, false);
  senderID = id;
  roomName = room;
  type = "invited";
  if (text != nullptr) text->text = name + " invite you to private room.";
  gameObject().setAsLastSibling();
  show(panel, true);
  if (animator != nullptr) animator->play(kShowState);
}

// The coins are checked before a room is left for the invitation: the room's own fee can only
// be read in the lobby, so the fee the message named stands in for it until then.
void PhotonChatListener::hideDialog(const std::string& answer) {
  if (animator != nullptr) animator->play(kHideState);
  if (answer != kAccepted) return;
  auto& gm = device().singleton<match::GameManager>();
  if (gm.myPlayerData.GetCoins() < fee_) {
    showOnTop(gm.dialog);
    return;
  }
  services::RoomService* rooms = services::ServiceHub::of(device()).rooms;
  if (rooms != nullptr && rooms->currentRoom() != nullptr) {
    leftRoom = true;
    rooms->leaveRoom(false, {}, {});
    return;
  }
  JoinRoom(kAccepted);
}

void PhotonChatListener::onConnectedToMaster() {
  if (!leftRoom || Joined) return;
  JoinRoom(kAccepted);
  Joined = true;
}

void PhotonChatListener::JoinRoom(const std::string& answer) {
  if (answer != kAccepted) return;
  device().log().info("Trying to join room: " + roomName);
  startCoroutine(joinWhenListed(roomName));
}

// After leaving a room the lobby's list arrives a moment after the matchmaking server is
// reached; a room that does not show by then is closed, full or gone.
engine::Task PhotonChatListener::joinWhenListed(std::string code) {
  const double until = device().time() + kLobbyWaitSeconds;
  engine::Device& d = device();
  // Named before co_await: GCC 12 mishandles temporaries in a co_await expression.
  engine::WaitUntil listedOrLate = engine::waitUntil(
      [&d, &code, until] {
        services::RoomService* rooms = services::ServiceHub::of(d).rooms;
        return d.time() >= until || (rooms != nullptr && rooms->inLobby() && listed(*rooms, code) != nullptr);
      },
      0.05);
  co_await listedOrLate;
  services::RoomService* rooms = services::ServiceHub::of(d).rooms;
  const services::RoomListEntry* room = rooms != nullptr ? listed(*rooms, code) : nullptr;
  const std::optional<std::int64_t> fee = room != nullptr ? intProperty(room->props, "pc") : std::nullopt;
  if (fee == std::nullopt || *fee < 0 || *fee > std::numeric_limits<int>::max()) {
    say("This private room is no longer open.");
    co_return;
  }
  auto& gm = d.singleton<match::GameManager>();
  if (gm.myPlayerData.GetCoins() < *fee) {
    showOnTop(gm.dialog);
    co_return;
  }
  gm.type = match::MyGameType::Private;
  gm.JoinedByID = true;
  gm.payoutCoins = static_cast<int>(*fee);
  const auto mode = intProperty(room->props, "rt");
  if (mode && *mode >= 0 && *mode <= static_cast<int>(match::MyGameMode::Quick))
    gm.mode = static_cast<match::MyGameMode>(*mode);
  rooms->joinRoom(code, {}, {});
  d.log().info("Joined by id!");
  if (showWaitingScreen) showWaitingScreen();
}

// The dialog again, with only its ok control.
void PhotonChatListener::say(const std::string& message) {
  if (text != nullptr) text->text = message;
  show(rejectButton, false);
  show(acceptButton, false);
  show(okButton, true);
  gameObject().setAsLastSibling();
  show(panel, true);
  if (animator != nullptr) animator->play(kShowState);
}

}  // namespace chat
