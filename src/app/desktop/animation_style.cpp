/*
 * Computes drawing changes as plain functions of time, keeping nothing between frames. An
 * animator's state time becomes a progress from 0 to 1, the state's name picks a Kind, and that
 * kind's curves fill in the look. Ambient motion needs no animator: the picture's name and the
 * running seconds decide it.
 */
#include "app/desktop/animation_style.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>
#include <string>

#include "engine/animator.h"

namespace app {
namespace {

enum class Kind { None, DieRoll, Bubble, Show, Hide, SlideOutLeft, SlideOutRight, Punch, Sparkle };

struct NamedState {
  std::string_view name;
  Kind kind;
};

// The states the scenes play; other names fall back on their wording.
constexpr NamedState kStates[] = {
    {"RollDiceAnimation", Kind::DieRoll},
    {"MessageBubbleAnimation", Kind::Bubble},
    {"ShowScreen", Kind::Show},
    {"HideScreen", Kind::Hide},
    {"ShowMenuAnimation", Kind::Show},
    {"hideMenuAnimation", Kind::Hide},
    {"InvitationDialogShow", Kind::Show},
    {"InvitationDialogHide", Kind::Hide},
    {"AddFriendAnimation", Kind::Show},
    {"MySelectorMoveOut", Kind::SlideOutLeft},
    {"OpponentFrameMoveOut", Kind::SlideOutRight},
    {"VsTextAnim", Kind::Punch},
    {"Menu_Effect", Kind::Sparkle},
};

constexpr double kPi = std::numbers::pi;
constexpr double kSlideDistance = 1200;
constexpr double kDieTurns = 2;

// Exact names come first, case included; then the lower-cased name is searched for show or open
// before hide or close. "ClosePanel" gives Hide, but "HideOpenMenu" holds both kinds of word and
// gives Show.
Kind kindOf(std::string_view state) {
  for (const NamedState& s : kStates) {
    if (s.name == state) return s.kind;
  }
  std::string lower(state);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  if (lower.find("show") != std::string::npos || lower.find("open") != std::string::npos) return Kind::Show;
  if (lower.find("hide") != std::string::npos || lower.find("close") != std::string::npos) return Kind::Hide;
  return Kind::None;
}

// Overshoots a little before settling, as a window popping up does.
double easeOutBack(double t) {
  // Runs from 0 at t = 0 to 1 at t = 1, with a peak of about 1.1 near t = 0.58.
  constexpr double k = 1.70158;
  const double u = t - 1;
  return 1 + (k + 1) * u * u * u + k * u * u;
}

}  // namespace

AnimationLook animationLook(std::string_view state, double progress, int frames) {
  const double t = std::clamp(progress, 0.0, 1.0);
  AnimationLook look;
  switch (kindOf(state)) {
    case Kind::None:
      break;
    case Kind::DieRoll:
      // The die tumbles: it turns, hops and shows a new face every few frames.
      look.rotation = -360.0 * kDieTurns * t;
      look.scale = 1 + 0.25 * std::sin(kPi * t);
      // With 6 frames the product runs from 0 to 12, so faces 1 to 6 pass twice; t = 0.5 gives 6
      // and so frame 1 again. The check on frames prevents a modulo by zero.
      if (frames > 0) look.flipFrame = 1 + static_cast<int>(t * frames * kDieTurns) % frames;
      break;
    case Kind::Bubble:
      // Pops up during the first 15% and fades during the last 15%: at t = 0.925 alpha is 0.5.
      look.scale = t < 0.15 ? easeOutBack(t / 0.15) : 1.0;
      look.alpha = t > 0.85 ? (1 - t) / 0.15 : 1.0;
      break;
    case Kind::Show:
      look.scale = 0.8 + 0.2 * easeOutBack(t);
      look.alpha = std::min(1.0, 2 * t);
      break;
    case Kind::Hide:
      look.scale = 1 - 0.2 * t;
      look.alpha = 1 - t;
      break;
    case Kind::SlideOutLeft:
    case Kind::SlideOutRight:
      // Squaring t makes the slide start slowly: at t = 0.5 it has covered 300 of the 1200 units.
      look.offset = {(kindOf(state) == Kind::SlideOutLeft ? -1 : 1) * kSlideDistance * t * t, 0};
      look.alpha = 1 - t;
      break;
    case Kind::Punch:
      // Shrinks from 1.6 to 1, dipping to about 0.94 on the way through the overshoot.
      look.scale = 1.6 - 0.6 * easeOutBack(t);
      look.alpha = std::min(1.0, 3 * t);
      break;
    case Kind::Sparkle:
      look.scale = std::sin(kPi * t);
      look.alpha = std::sin(kPi * t);
      break;
  }
  return look;
}

AnimationLook animationLook(const engine::Animator& animator, int frames) {
  if (!animator.isPlaying()) return {};
  const double length = animator.stateLength();
  // A state without length counts as finished, which also avoids dividing by zero.
  return animationLook(animator.currentState(), length > 0 ? animator.stateTime() / length : 1.0, frames);
}

}  // namespace app

namespace app {

AnimationLook ambientLook(std::string_view picture, double seconds) {
  AnimationLook look;
  if (picture == "pawn_highlight") {
    // Pulses 1.5 times a second between 0.88 and 1.12.
    look.scale = 1 + 0.12 * std::sin(2 * kPi * 1.5 * seconds);
  } else if (picture == "dice_arrow") {
    // The absolute value turns one sine wave into two hops a second, each from 0 to 12 units.
    look.offset = {0, 12 * std::abs(std::sin(2 * kPi * seconds))};
  } else if (picture == "searching") {
    look.rotation = -360 * std::fmod(seconds, 1.0);
  }
  return look;
}

}  // namespace app
