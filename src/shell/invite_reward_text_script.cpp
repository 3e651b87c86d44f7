/*
 * Writes the configured invitation reward into the Text of its own object, so label and reward
 * share one constant.
 */
#include "shell/invite_reward_text_script.h"

#include <string>

#include "config/static_strings.h"
#include "engine/game_object.h"
#include "engine/text.h"

namespace shell {

void InviteRewardTextScript::Start() {
  if (auto* text = gameObject().getComponent<engine::Text>()) {
    text->text = "Earn " + std::to_string(config::StaticStrings::rewardCoinsForFriendInvite) + " coins";
  }
}

}  // namespace shell
