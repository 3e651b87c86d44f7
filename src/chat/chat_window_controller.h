#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/component.h"
#include "match/picture.h"

namespace engine {
class GameObject;
}

namespace chat {

// Whether a quick-chat text is one of the catalogue's, free or in a pack. Texts are all a
// receiver shows: anything else a device sends is dropped.
bool inQuickChatCatalogue(std::string_view text);

// The match screen's quick-chat picker: the free texts and the owned packs' texts, the free emoji
// pack and the owned ones, built once when the match screen starts. A tap sends the text or emoji
// to the room as a match event and shows it in the local player's bubble at once.
class ChatWindowController : public engine::Component {
 public:
  // Makes button `index` of a list under `parent`: a text button (its first child carries the
  // text) or an emoji button (an image).
  using ButtonTemplate = std::function<engine::GameObject&(engine::GameObject& parent, std::size_t index)>;
  static constexpr const char* kBubbleAnimation = "MessageBubbleAnimation";

  // Scene references
  engine::GameObject* gridView = nullptr;
  engine::GameObject* horizontalEmojiView = nullptr;
  ButtonTemplate ChatMessageButtonPrefab;
  ButtonTemplate ChatEmojiButtonPrefab;
  engine::GameObject* ChatButton = nullptr;
  engine::GameObject* chatWindow = nullptr;
  engine::GameObject* myChatBubble = nullptr;
  engine::GameObject* myChatBubbleText = nullptr;
  engine::GameObject* myChatBubbleImage = nullptr;

  // The emoji pictures, pack after pack, as the static variables container holds them.
  std::vector<match::Picture> emojiSprites;
  int emojiPerPack = 12;
  int packsCount = 6;

  // Builds the picker from what the player owns now.
  void Start() override;

  // Sends a quick-chat text.
  void SendMessageEvent(const std::string& text);
  // Sends the emoji of global index `index`; an index with no picture sends nothing.
  void SendMessageEventEmoji(int index);

 private:
  void addTextButton(const std::string& text);
  void addEmojiButton(int index);
  // Hides the picker and plays the local bubble.
  void closeAndShowBubble(bool emoji);
  std::string localPlayerId() const;

  std::size_t texts_ = 0;
  std::size_t emoji_ = 0;
};

}  // namespace chat
