#pragma once

#include <string_view>
#include <vector>

#include "engine/component.h"
#include "match/picture.h"

namespace account {

// The built-in pictures every scene uses, on the object named
// "StaticGameVariablesContainer" that the start scene keeps for the whole
// process: the avatars, indexed by the user-data value "AvatarIndex", and the
// emoji, pack after pack (pack 0 is free).
class StaticGameVariablesController : public engine::Component {
 public:
  static constexpr std::string_view kObjectName = "StaticGameVariablesContainer";
  static constexpr int kBuiltInAvatars = 8;

  std::vector<match::Picture> avatars;
  std::vector<match::Picture> emoji;
  int emojiPerPack = 12;
  int packsCount = 6;

  // The avatars are the assets "avatar_0" … "avatar_7", the emoji "emoji_0" … "emoji_71".
  StaticGameVariablesController();
  // Keeps its object across scene loads.
  void Start() override;
  // Destroys its own object.
  void destroy();

  // The picture of a decimal avatar index on the device's container; the
  // first avatar for an index that names none, nothing without a container.
  static match::Picture builtInAvatar(std::string_view decimalIndex);
};

}  // namespace account
