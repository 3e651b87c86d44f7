#pragma once

#include <functional>
#include <vector>

#include "engine/component.h"
#include "match/picture.h"

namespace engine {
class GameObject;
class Text;
}  // namespace engine

namespace economy {

// One emoji pack of the shop. Shop pack i sells picture pack i + 1 (picture
// pack 0 is free); its pictures are shown under `parent` when filled.
class EmojiShopController : public engine::Component {
 public:
  // Makes one emoji picture under the given parent.
  using PictureTemplate = std::function<engine::GameObject&(engine::GameObject& parent)>;

  int index = 0;
  int price = 0;
  engine::Text* priceText = nullptr;
  engine::GameObject* button = nullptr;
  engine::GameObject* buttonText = nullptr;
  engine::GameObject* parent = nullptr;
  PictureTemplate pictureTemplate;
  std::vector<match::Picture> emojiSprites;
  int emojiPerPack = 0;

  // Shows shop pack i: price, the pictures of picture pack i + 1 and
  // "Owned" on a disabled button when the player has it.
  void fillData(int i);
  // The buy button: pays and records the pack, or shows the menu's dialog.
  void buyEmoji();
};

}  // namespace economy
