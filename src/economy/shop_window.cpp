/*
 * Lays out the shop as three pages stacked on one spot, with a row of tabs whose taps show one
 * page and hide the others. Pack entries are not created while the window is built: the chat and
 * emoji lists each receive a template function that adds one entry to their page when called. A
 * template puts a shop controller on the entry and wires the price text, pictures and buy button
 * into it, so a tap on Buy goes straight to that pack's controller.
 */
#include "economy/shop_window.h"

#include <array>
#include <string>

#include "config/static_strings.h"
#include "economy/add_chat_bubbles.h"
#include "economy/add_emoji_bubbles.h"
#include "economy/change_store_tabs_color.h"
#include "economy/chat_shop_controller.h"
#include "economy/emoji_shop_controller.h"
#include "economy/update_coins_frame_value.h"
#include "economy/window_parts.h"
#include "engine/game_object.h"
#include "engine/image.h"
#include "engine/text.h"

namespace economy {
namespace {

constexpr engine::Vec2 kPageSize{1040, 1600};
constexpr engine::Vec2 kEntrySize{1000, 250};
constexpr engine::Vec2 kEmojiEntrySize{1000, 300};
constexpr engine::Vec2 kBubbleSize{230, 64};
constexpr double kEmojiSize = 110;

// Hands back two things: the button as the result and the price label through priceText, which the
// caller binds to its controller's field.
engine::GameObject& addPriceAndButton(engine::GameObject& entry, engine::Text*& priceText,
                                      std::function<void()> onBuy) {
  engine::GameObject& price = addPicture(entry, "Price", "panel", {380, 55}, {220, 64});
  priceText = addLabel(price, "Value", "", {0, 0}, {220, 64}, 40, kInk).getComponent<engine::Text>();
  return addButton(entry, "BuyButton", "Buy", {380, -50}, {220, 90}, std::move(onBuy));
}

ChatShopController& addChatEntry(engine::GameObject& container) {
  // Counted before the entry is added, so the first gets 0. The count sets both name and height,
  // so the container must hold nothing but entries.
  const int i = static_cast<int>(container.children().size());
  // Entries are 250 high and 265 apart, leaving gaps of 15; the sixth, at 650 - 1325 = -675, ends
  // exactly at the page's lower edge, -800.
  engine::GameObject& entry = addPicture(container, "ChatPack" + std::to_string(i), "panel",
                                         {0, 650 - i * 265.0}, kEntrySize);
  auto& shop = entry.addComponent<ChatShopController>();
  shop.chatName = addLabel(entry, "Name", "", {-300, 85}, {360, 60}, 44, kInk).getComponent<engine::Text>();
  engine::GameObject& bubbles = addBox(entry, "Bubbles", {-120, -20}, {760, 150});
  for (int k = 0; k < 6; ++k) {
    // Three columns, two rows: k = 4 is column 1, row 1, at (0, -38).
    engine::GameObject& bubble = addPicture(bubbles, "Bubble" + std::to_string(k), "chat_bubble",
                                            {-250 + (k % 3) * 250.0, 37 - (k / 3) * 75.0}, kBubbleSize);
    addLabel(bubble, "Text", "", {0, 4}, kBubbleSize, 24, kInk);
    shop.bubbles.push_back(&bubble);
  }
  shop.button = &addPriceAndButton(entry, shop.priceText, [&shop] { shop.buyChat(); });
  // The child exists because addButton gives every button a "Caption".
  shop.buttonText = shop.button->child("Caption");
  return shop;
}

EmojiShopController& addEmojiEntry(engine::GameObject& container) {
  const int i = static_cast<int>(container.children().size());
  engine::GameObject& entry = addPicture(container, "EmojiPack" + std::to_string(i), "panel",
                                         {0, 620 - i * 310.0}, kEmojiEntrySize);
  auto& shop = entry.addComponent<EmojiShopController>();
  shop.parent = &addBox(entry, "Pictures", {-120, 0}, {740, 260});
  // Places each picture by how many the parent already holds, six to a row: the eighth, k = 7,
  // lands in column 1, row 1, at (-180, -60).
  shop.pictureTemplate = [](engine::GameObject& parent) -> engine::GameObject& {
    const int k = static_cast<int>(parent.children().size());
    return addPicture(parent, "Emoji" + std::to_string(k), "", {-300 + (k % 6) * 120.0, 60 - (k / 6) * 120.0},
                      {kEmojiSize, kEmojiSize});
  };
  shop.button = &addPriceAndButton(entry, shop.priceText, [&shop] { shop.buyEmoji(); });
  shop.buttonText = shop.button->child("Caption");
  return shop;
}

}  // namespace

engine::GameObject& buildShopWindow(engine::GameObject& parent) {
  engine::GameObject& window = addPicture(parent, "ShopWindow", "background", {0, 0}, {1080, 1920});
  addLabel(window, "Title", "Shop", {0, 860}, {500, 100}, 64);
  engine::GameObject& coins = addPicture(window, "CoinsFrame", "panel", {330, 860}, {320, 90});
  // The component looks for the Text on its own object, so it goes on the label itself. The
  // initial "0" matters: a balance of 0 equals the component's starting value and is never
  // written.
  addLabel(coins, "Value", "0", {0, 0}, {320, 90}, 44, kInk).addComponent<UpdateCoinsFrameValue>();
  addButton(window, "CloseButton", "X", {-460, 860}, {120, 120}, [&window] { window.setActive(false); });

  engine::GameObject& chats = addBox(window, "ChatsPage", {0, -100}, kPageSize);
  auto& chatList = chats.addComponent<AddChatBubbles>();
  // The page is its own container and starts empty, which the entry numbering relies on.
  chatList.container = &chats;
  chatList.entryTemplate = addChatEntry;
  engine::GameObject& emoji = addBox(window, "EmojiPage", {0, -100}, kPageSize);
  auto& emojiList = emoji.addComponent<AddEmojiBubbles>();
  emojiList.container = &emoji;
  emojiList.entryTemplate = addEmojiEntry;
  engine::GameObject& coinsPage = addBox(window, "CoinsPage", {0, -100}, kPageSize);
  // Pages, names, captions and tabs.tabs share one order, coins, emoji, chats, so a single index
  // selects in all of them.
  const std::array<engine::GameObject*, 3> pages = {&coinsPage, &emoji, &chats};

  engine::GameObject& tabsRow = addBox(window, "Tabs", {0, 740}, {1040, 110});
  auto& tabs = tabsRow.addComponent<ChangeStoreTabsColor>();
  const std::array<const char*, 3> names = {"CoinsTab", "EmojiTab", "ChatsTab"};
  const std::array<const char*, 3> captions = {"Coins", "Emoji", "Chats"};
  for (int i = 0; i < 3; ++i) {
    // The array of page pointers is copied into the callback, since the local one is gone by the
    // time a tap comes.
    engine::GameObject& tab = addButton(tabsRow, names[i], captions[i], {-350 + i * 350.0, 0}, {340, 110},
                                        [&tabs, pages, i] {
                                          tabs.SetSelectectedTab(i);
                                          for (int p = 0; p < 3; ++p) pages[p]->setActive(p == i);
                                        });
    tabs.tabs.push_back(&tab);
  }
  coinsPage.setActive(false);
  emoji.setActive(false);
  // Only the tab's button is hidden; it keeps slot 0, so the emoji and chats tabs keep their
  // indices.
  if (config::StaticStrings::hideCoinsTabInShop) tabs.tabs[0]->setActive(false);
  window.setActive(false);
  return window;
}

}  // namespace economy
