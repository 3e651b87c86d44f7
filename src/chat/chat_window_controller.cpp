/*
 * Fills the quick chat window with the texts and emoji the player may use, and sends the one that
 * is tapped. Start() makes one button for each free or owned item, and each button's listener
 * calls SendMessageEvent or SendMessageEventEmoji. Both raise a room event unless the match is
 * offline, then put the same content into the player's own bubble and end in closeAndShowBubble().
 */
#include "chat/chat_window_controller.h"

#include <algorithm>

#include "account/my_player_data.h"
#include "config/static_strings.h"
#include "engine/animator.h"
#include "engine/audio_source.h"
#include "engine/button.h"
#include "engine/device.h"
#include "engine/game_object.h"
#include "engine/image.h"
#include "engine/log.h"
#include "engine/object_edits.h"
#include "engine/scene_widgets.h"
#include "engine/text.h"
#include "match/game_enums.h"
#include "match/game_manager.h"
#include "services/backend_service.h"
#include "services/room_service.h"
#include "services/service_hub.h"

namespace chat {
namespace {

using config::StaticStrings;

engine::Text* textOf(engine::GameObject* object) {
  return object != nullptr ? object->getComponent<engine::Text>() : nullptr;
}

}  // namespace

// The whole text must match an entry exactly. The extended messages are a list of groups, so the
// same search is run on each group in turn.
bool inQuickChatCatalogue(std::string_view text) {
  const auto in = [text](const auto& list) { return std::find(list.begin(), list.end(), text) != list.end(); };
  return in(StaticStrings::chatMessages) ||
         std::any_of(StaticStrings::chatMessagesExtended.begin(), StaticStrings::chatMessagesExtended.end(), in);
}

// Pack 0 of the emoji is free; pack p is the shop's emoji item p - 1. A picture list shorter than
// the packs promise offers the pictures it has.
void ChatWindowController::Start() {
  const account::MyPlayerData& record = device().singleton<match::GameManager>().myPlayerData;
  for (std::string_view text : StaticStrings::chatMessages) addTextButton(std::string(text));
  for (int p = 0; p < packsCount; ++p) {
    if (p != 0 && !account::MyPlayerData::ownsItem(record.GetEmoji(), p - 1)) continue;
    // The index counts through the whole picture list, so skipping a pack that is not owned does
    // not shift the later ones. With 6 emoji per pack, entry 3 of pack 2 is picture 15.
    for (int e = 0; e < emojiPerPack; ++e) addEmojiButton(p * emojiPerPack + e);
  }
  for (std::size_t q = 0; q < StaticStrings::chatMessagesExtended.size(); ++q) {
    // Group q is shop item q, without the shift by one that the emoji need, because the free texts
    // are in a list of their own.
    if (!account::MyPlayerData::ownsItem(record.GetChats(), static_cast<int>(q))) continue;
    for (std::string_view text : StaticStrings::chatMessagesExtended[q]) addTextButton(std::string(text));
  }
}

void ChatWindowController::addTextButton(const std::string& text) {
  if (!ChatMessageButtonPrefab || gridView == nullptr) return;
  // texts_ numbers the buttons made, running on from the free texts into the owned groups.
  engine::GameObject& button = ChatMessageButtonPrefab(*gridView, texts_++);
  button.rect().scale = {1, 1};
  if (!button.children().empty()) {
    if (auto* label = textOf(button.children().front().get())) label->text = text;
  }
  // The text is captured by copy, since the listener runs long after the caller's string is gone.
  button.getComponent<engine::Button>()->addListener([this, text] { SendMessageEvent(text); });
}

void ChatWindowController::addEmojiButton(int index) {
  if (!ChatEmojiButtonPrefab || horizontalEmojiView == nullptr) return;
  // Leaves out the pictures a short list lacks, and keeps the listener from ever getting an index
  // without a picture.
  if (index < 0 || static_cast<std::size_t>(index) >= emojiSprites.size()) return;
  engine::GameObject& button = ChatEmojiButtonPrefab(*horizontalEmojiView, emoji_++);
  button.rect().scale = {1, 1};
  if (auto* image = button.getComponent<engine::Image>()) image->picture = emojiSprites[static_cast<std::size_t>(index)];
  button.getComponent<engine::Button>()->addListener([this, index] { SendMessageEventEmoji(index); });
}

// Without a backend the id is empty, and a message then ends in a bare ";".
std::string ChatWindowController::localPlayerId() const {
  services::BackendService* backend = services::ServiceHub::of(device()).backend;
  return backend != nullptr ? backend->playerId() : std::string();
}

// The text travels whole, ";" and all: receivers read the sender's id after the last ";".
void ChatWindowController::SendMessageEvent(const std::string& text) {
  device().log().info("Button Clicked " + text);
  services::RoomService* rooms = services::ServiceHub::of(device()).rooms;
  // Offline or without a room service nothing is sent, but the player's own bubble still appears
  // below.
  if (!device().singleton<match::GameManager>().offlineMode && rooms != nullptr) {
    // For example, "Hi; there" from player p7 travels as "Hi; there;p7", so a ";" inside the text
    // does no harm.
    rooms->raiseEvent(static_cast<std::uint8_t>(match::EnumPhoton::SendChatMessage),
                      services::EventContent{text + ";" + localPlayerId()}, {}, {});
  }
  if (auto* label = textOf(myChatBubbleText)) label->text = text;
  closeAndShowBubble(false);
}

void ChatWindowController::SendMessageEventEmoji(int index) {
  // Checked before anything is sent, so an index without a picture neither reaches the room nor is
  // used on the list below.
  if (index < 0 || static_cast<std::size_t>(index) >= emojiSprites.size()) return;
  device().log().info("Button Clicked " + std::to_string(index));
  services::RoomService* rooms = services::ServiceHub::of(device()).rooms;
  if (!device().singleton<match::GameManager>().offlineMode && rooms != nullptr) {
    rooms->raiseEvent(static_cast<std::uint8_t>(match::EnumPhoton::SendChatEmojiMessage),
                      services::EventContent{std::to_string(index) + ";" + localPlayerId()}, {}, {});
  }
  if (auto* image = myChatBubbleImage != nullptr ? myChatBubbleImage->getComponent<engine::Image>() : nullptr)
    image->picture = emojiSprites[static_cast<std::size_t>(index)];
  closeAndShowBubble(true);
}

// The picture and the text share one bubble, so exactly one of them is switched on. Callers set
// the new content first, so the bubble does not appear with the previous message.
void ChatWindowController::closeAndShowBubble(bool emoji) {
  show(chatWindow, false);
  if (auto* label = engine::widgets::caption(ChatButton)) label->text = "CHAT";
  show(myChatBubbleImage, emoji);
  show(myChatBubbleText, !emoji);
  // Without a bubble the window has still been closed and its button's caption set back.
  if (myChatBubble == nullptr) return;
  // The bubble is activated before its animation and sound are started, as components on an
  // inactive object may not run.
  myChatBubble->setActive(true);
  if (auto* animator = myChatBubble->getComponent<engine::Animator>()) animator->play(kBubbleAnimation);
  if (auto* pop = myChatBubble->getComponent<engine::AudioSource>()) pop->play();
}

}  // namespace chat
