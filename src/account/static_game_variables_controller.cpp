#include "account/static_game_variables_controller.h"

#include <charconv>
#include <string>

#include "engine/device.h"
#include "engine/game_object.h"

namespace account {

StaticGameVariablesController::StaticGameVariablesController() {
  for (int i = 0; i < kBuiltInAvatars; ++i) avatars.push_back("avatar_" + std::to_string(i));
  for (int i = 0; i < emojiPerPack * packsCount; ++i) emoji.push_back("emoji_" + std::to_string(i));
}

void StaticGameVariablesController::Start() { device().dontDestroyOnLoad(gameObject()); }

void StaticGameVariablesController::destroy() { gameObject().destroy(); }

// The index comes from a record other devices may have written, so anything
// that is not one of ours falls back to the first avatar.
match::Picture StaticGameVariablesController::builtInAvatar(std::string_view decimalIndex) {
  engine::GameObject* holder = engine::Device::current().find(kObjectName);
  auto* self = holder ? holder->getComponent<StaticGameVariablesController>() : nullptr;
  if (!self || self->avatars.empty()) return {};
  int index = 0;
  const auto [end, ec] = std::from_chars(decimalIndex.data(), decimalIndex.data() + decimalIndex.size(), index);
  const bool valid = ec == std::errc{} && end == decimalIndex.data() + decimalIndex.size() && index >= 0 &&
                     index < static_cast<int>(self->avatars.size());
  return self->avatars[valid ? index : 0];
}

}  // namespace account
