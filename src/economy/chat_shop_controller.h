#pragma once

#include <vector>

#include "economy/pack_purchase.h"
#include "engine/component.h"

namespace engine {
class GameObject;
class Text;
}  // namespace engine

namespace economy {

// One chat pack of the shop: its name, price, six message bubbles and the
// buy button, filled once when the list is built.
class ChatShopController : public engine::Component {
 public:
  int index = 0;
  int price = 0;
  engine::Text* priceText = nullptr;
  engine::Text* chatName = nullptr;
  // The first child of each bubble carries its text.
  std::vector<engine::GameObject*> bubbles;
  engine::GameObject* button = nullptr;
  engine::GameObject* buttonText = nullptr;

  // Shows pack i: price, name, its messages (unused bubbles hidden) and
  // "Owned" on a disabled button when the player has it.
  void fillData(int i);
  // The buy button: pays and records the pack, or shows the menu's dialog
  // when the coins do not suffice.
  void buyChat();
  // As buyChat, recording the pack in the emoji list.
  void buyEmoji();

 private:
  void buy(PackList list);
};

// Shared by both shops' entries: the disabled button captioned "Owned".
void markOwned(engine::GameObject* button, engine::GameObject* buttonText);
// Shows GameManager.dialog, which tells the player the coins do not suffice.
void showNotEnoughCoins();

}  // namespace economy
