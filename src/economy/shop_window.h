#pragma once

namespace engine {
class GameObject;
}

namespace economy {

// Builds the shop window under `parent`, hidden: "ShopWindow" with its
// balance ("CoinsFrame/Value"), three tabs ("Tabs/CoinsTab", "EmojiTab",
// "ChatsTab", the chats tab selected) over their pages ("CoinsPage",
// "EmojiPage" with "EmojiPack0".."EmojiPack4", "ChatsPage" with
// "ChatPack0".."ChatPack5") and "CloseButton". Lists are built when their
// page is first shown. Returns the window.
engine::GameObject& buildShopWindow(engine::GameObject& parent);

}  // namespace economy
