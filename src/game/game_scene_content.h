#pragma once

namespace engine {
class Device;
class GameObject;
}  // namespace engine

namespace game {

// The portrait canvas every scene is laid out on.
inline constexpr double kCanvasWidth = 1080;
inline constexpr double kCanvasHeight = 1920;

// Builds "GameScene": the board of the rules layer in the middle and the
// match screen around it — four avatar frames ("Players/Player<p>", each
// with "Avatar", "Name", "Timer", "LeftRoom", "Crown", "Position" and the
// tap area "AvatarButton"), their chat bubbles ("Bubbles/Bubble<p>"), the
// prize badges, the leave, chat and tip controls, the account's player card
// ("PlayerCard", as in the menu), the friend-request dialog, the friend-request notice and the results window
// ("GameFinishWindow/Window"), with the match controller on "GameGui".
void buildGameScene(engine::Device& device, engine::GameObject& root);

}  // namespace game
