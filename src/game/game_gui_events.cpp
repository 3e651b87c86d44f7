// The match events of the other devices: hand-overs, chat bubbles, friend
// requests and finishers. Every event that names its sender (a seat or an
// id) is applied only when the sending player is the one named, or is the
// master client speaking for a bot seat; anything else is dropped like
// malformed content. The room service sets the sender, so it cannot lie.
#include <algorithm>
#include <charconv>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "engine/animator.h"
#include "engine/audio_source.h"
#include "engine/device.h"
#include "engine/game_object.h"
#include "engine/image.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/text.h"
#include "chat/chat_window_controller.h"
#include "chat/photon_chat_listener2.h"
#include "game/game_gui_controller.h"
#include "game/player_avatar_controller.h"
#include "engine/object_edits.h"
#include "config/static_strings.h"
#include "match/event_code_lines.h"
#include "match/game_enums.h"
#include "match/game_manager.h"
#include "match/player_object.h"
#include "rules/ludo_game_controller.h"
#include "services/room_service.h"

namespace game {
namespace {

const match::EventCodeLines kReceivedLines("received event: ");

constexpr const char* kBubbleAnimation = "MessageBubbleAnimation";

std::uint8_t code(match::EnumPhoton value) { return static_cast<std::uint8_t>(value); }

// A text and the id after its last ";": the quick-chat catalogue holds a
// text with a ";" in it, and it still arrives whole.
std::optional<std::pair<std::string, std::string>> splitLast(std::string_view text) {
  const auto cut = text.rfind(';');
  if (cut == std::string_view::npos) return std::nullopt;
  return std::pair{std::string(text.substr(0, cut)), std::string(text.substr(cut + 1))};
}

template <class Int = int>
std::optional<Int> parseInt(std::string_view text) {
  Int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

}  // namespace

void GameGUIController::OnEvent(std::uint8_t eventCode, const services::EventContent& content, int senderActor) {
  device().log().info(kReceivedLines[eventCode]);
  const auto* text = std::get_if<std::string>(&content);
  if (eventCode == code(match::EnumPhoton::NextPlayerTurn)) {
    const auto* seat = std::get_if<std::int32_t>(&content);
    if (!seat || *seat < 0 || *seat >= static_cast<int>(playerObjects.size())) return;
    if (!speaksFor(playerObjects[*seat]->id, senderActor)) return;
    // This device may still play the bot turns before that seat's.
    const int s = *seat;
    afterBoardEvents([this, s] { receiveHandOver(s); },
                     [this, s] {
                       const rules::LudoGameController* held = board();
                       return !held || held->turnReached(s);
                     });
  } else if (!text) {
    return;
  } else if (eventCode == code(match::EnumPhoton::SendChatMessage)) {
    onChatMessage(*text, senderActor, false);
  } else if (eventCode == code(match::EnumPhoton::SendChatEmojiMessage)) {
    onChatMessage(*text, senderActor, true);
  } else if (eventCode == code(match::EnumPhoton::AddFriend)) {
    onAddFriend(*text, senderActor);
  } else if (eventCode == code(match::EnumPhoton::FinishedGame)) {
    onFinishedGame(*text, senderActor);
  }
}

// A seat that left hands nothing over; a seat that has just finished still
// hands over the turn it finished in.
void GameGUIController::receiveHandOver(int seat) {
  const match::PlayerObject& named = *playerObjects[seat];
  if (!isActive(named) && !isFinished(named)) return;
  if (currentPlayerIndex != seat || FinishWindowActive) return;
  setCurrentPlayerIndex(seat);
  SetTurn();
}

void GameGUIController::onChatMessage(std::string_view text, int senderActor, bool emoji) {
  const auto fields = splitLast(text);
  if (!fields) return;
  const auto& [message, id] = *fields;
  device().log().info("Received message " + message + " from " + id);
  if (!speaksFor(id, senderActor)) return;
  if (!emoji && !chat::inQuickChatCatalogue(message)) return;
  std::optional<std::string> picture;
  if (emoji) {
    // An index past the pictures shows the last one; one that is no index shows nothing.
    const std::optional<long long> n = parseInt<long long>(message);
    if (!n || *n < 0 || emojiSprites.empty()) return;
    const auto last = emojiSprites.size() - 1;
    picture = emojiSprites[static_cast<unsigned long long>(*n) > last ? last : static_cast<std::size_t>(*n)];
  }
  for (const auto& seat : playerObjects) {
    if (seat->id != id) continue;
    show(seat->ChatBubbleText, !emoji);
    show(seat->ChatbubbleImage, emoji);
    if (!emoji) {
      if (auto* label = seat->ChatBubbleText ? seat->ChatBubbleText->getComponent<engine::Text>() : nullptr)
        label->text = message;
    } else if (auto* image = seat->ChatbubbleImage ? seat->ChatbubbleImage->getComponent<engine::Image>() : nullptr) {
      image->picture = *picture;
    }
    if (seat->ChatBubble) {
      seat->ChatBubble->setActive(true);
      if (auto* animator = seat->ChatBubble->getComponent<engine::Animator>()) animator->play(kBubbleAnimation);
      if (auto* pop = seat->ChatBubble->getComponent<engine::AudioSource>()) pop->play();
    }
  }
}

// The requester's name may hold a ";": the requester is the first field,
// the player asked the last, the name what lies between.
void GameGUIController::onAddFriend(std::string_view text, int senderActor) {
  if (device().prefs().getInt(config::StaticStrings::FriendsRequestesKey, 0) != 0) {
    device().log().info("Invitations OFF");
    return;
  }
  const auto first = text.find(';');
  const auto last = text.rfind(';');
  if (first == std::string_view::npos || first == last) return;
  const std::string requester(text.substr(0, first));
  const std::string name(text.substr(first + 1, last - first - 1));
  const std::string asked(text.substr(last + 1));
  if (asked != myId || !speaksFor(requester, senderActor)) return;
  if (auto* dialog = invitiationDialog ? invitiationDialog->getComponent<chat::PhotonChatListener2>() : nullptr)
    dialog->showInvitationDialog(requester, name, std::nullopt);
}

// A player who finished with pawns still out was placed by its phone as
// the last one playing: every other seat had finished or left there. This
// phone may not have got as far (a bot's finishing move still walking, a
// third player's finish or leave still on its way), so that player is placed
// only after those seats, as on its own phone.
void GameGUIController::onFinishedGame(std::string_view text, int senderActor) {
  const std::string id(text);
  const int seat = GetPlayerPosition(id);
  if (seat < 0 || !speaksFor(id, senderActor)) return;
  afterBoardEvents([this, id, seat] {
    if (!broughtHome(seat) && othersStillPlaying(seat)) {
      waitingFinishers_.push_back(id);
      return;
    }
    SetFinishGame(id, false);
  });
}

// The board may still hold events that arrived before (a move of a pawn
// walking its previous move here, a throw of a seat whose turn this device
// has not reached); what the other devices did after them waits too.
void GameGUIController::afterBoardEvents(std::function<void()> apply, std::function<bool()> ready) {
  rules::LudoGameController* held = board();
  if (!held) {
    apply();
    return;
  }
  const std::weak_ptr<bool> alive = alive_;
  held->afterHeldEvents([alive, ready = std::move(ready)] { return alive.expired() || !ready || ready(); },
                        [alive, apply = std::move(apply)] {
                          if (!alive.expired()) apply();
                        });
}

const services::RoomInfo* GameGUIController::currentRoom() const {
  const services::RoomService* service = rooms();
  return service ? service->currentRoom() : nullptr;
}

const std::string* GameGUIController::senderName(const services::RoomInfo* room, int senderActor) {
  if (!room) return nullptr;
  for (const services::PlayerInfo& player : room->players)
    if (player.actor == senderActor) return &player.nickname;
  return nullptr;
}

bool GameGUIController::speaksFor(const std::string& id, int senderActor) const {
  const services::RoomInfo* room = currentRoom();
  const std::string* sender = senderName(room, senderActor);
  if (sender && *sender == id) return true;
  const int seat = GetPlayerPosition(id);
  if (seat >= 0 && playerObjects[seat]->isBot && room && room->masterActor == senderActor) return true;
  device().log().warn("Event naming " + id + " from actor " + std::to_string(senderActor) +
                      " who does not speak for it: ignored");
  return false;
}

}  // namespace game
