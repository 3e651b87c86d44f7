/*
 * Checks how a state name and a progress from 0 to 1 become a look: alpha, scale, rotation and
 * flip-book frame. Two tests pass the progress in directly, while another plays a state on a real
 * Animator to its end to see the look return to neutral. The ambient looks come from a picture
 * name and a number instead, with no animator involved.
 */
#include <gtest/gtest.h>

#include "app/desktop/animation_style.h"
#include "engine/animator.h"
#include "engine/game_object.h"
#include "support/test_device.h"

namespace {

// The die shows each of its flip-book frames while it rolls and ends its
// turns upright.
TEST(AnimationLook, TheRollingDieRunsThroughItsFramesAndEndsUpright) {
  std::set<int> frames;
  // The set drops repeats, so 100 samples from 0.00 to 0.99 must hit each of the frames 1 to 6 and
  // nothing else, such as 0 or 7.
  for (int i = 0; i < 100; ++i) frames.insert(app::animationLook("RollDiceAnimation", i / 100.0, 6).flipFrame);
  EXPECT_EQ(frames, (std::set<int>{1, 2, 3, 4, 5, 6}));
  // Whole turns are taken off first, so a die that has spun 720 degrees counts as upright.
  EXPECT_NEAR(std::fmod(app::animationLook("RollDiceAnimation", 1.0, 6).rotation, 360.0), 0.0, 1e-9);
  // Without flip-book frames the answer is 0, which is outside the 1-based range.
  EXPECT_EQ(app::animationLook("RollDiceAnimation", 0.5, 0).flipFrame, 0);
}

// Windows fade in and out, bubbles pop and fade, unknown states change nothing.
TEST(AnimationLook, ShownAndHiddenWindowsFadeAndBubblesPop) {
  struct Case { const char* state; double progress; double alpha; };
  const Case cases[] = {
      {"ShowScreen", 0.0, 0.0},   {"ShowScreen", 1.0, 1.0},  {"HideScreen", 0.0, 1.0},
      {"HideScreen", 1.0, 0.0},   {"InvitationDialogShow", 0.0, 0.0}, {"OpenShop", 0.0, 0.0},
      {"MessageBubbleAnimation", 0.5, 1.0}, {"MessageBubbleAnimation", 1.0, 0.0}, {"Spin", 0.3, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.state) + " at " + std::to_string(c.progress));
    EXPECT_NEAR(app::animationLook(c.state, c.progress, 0).alpha, c.alpha, 1e-9);
  }
  EXPECT_NEAR(app::animationLook("ShowScreen", 1.0, 0).scale, 1.0, 1e-9);
  EXPECT_NEAR(app::animationLook("MessageBubbleAnimation", 0.0, 0).scale, 0.0, 1e-9);
}

TEST(AnimationLook, AnAnimatorAtRestLooksNeutral) {
  testing_support::TestDevice device;
  auto& animator = device->createRoot("Bubble").addComponent<engine::Animator>();
  animator.addState("MessageBubbleAnimation", 2.0);
  EXPECT_EQ(app::animationLook(animator, 0).alpha, 1.0);
  animator.play("MessageBubbleAnimation");
  device->runFrame(0.1);
  // 0.1 and 1.9 s add up to the state's 2 s. A bubble at progress 1.0 has alpha 0, so a finished
  // animator must not keep its last look.
  device->runFrame(1.9);
  EXPECT_FALSE(animator.isPlaying());
  EXPECT_EQ(app::animationLook(animator, 0).scale, 1.0);
}

}  // namespace

namespace {

TEST(AmbientLook, OnlyTheMoveHintsMove) {
  // Both start beyond the expected scales, so the first sample replaces them.
  double smallest = 2;
  double largest = 0;
  for (int i = 0; i < 60; ++i) {
    const double scale = app::ambientLook("pawn_highlight", i / 60.0).scale;
    smallest = std::min(smallest, scale);
    largest = std::max(largest, scale);
  }
  EXPECT_LT(smallest, 0.95);
  EXPECT_GT(largest, 1.05);
  EXPECT_GE(app::ambientLook("dice_arrow", 0.25).offset.y, 10);
  const app::AnimationLook still = app::ambientLook("pawn", 0.25);
  EXPECT_EQ(still.scale, 1.0);
  EXPECT_EQ(still.offset.y, 0.0);
}

}  // namespace
