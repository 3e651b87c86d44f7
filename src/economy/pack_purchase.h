#pragma once

#include <string_view>

namespace economy {

// The owned-item list a pack is recorded in.
enum class PackList { Chats, Emoji };

// The user-data key of a list ("Chats" or "Emoji").
std::string_view packListKey(PackList list);

// Buys pack `index` for `price` coins from the signed-in player's record:
// the new balance and the longer owned list go out in one write, so the
// backend takes both or neither. False, with nothing written, when the coins
// do not suffice.
bool buyPack(PackList list, int index, int price);

}  // namespace economy
