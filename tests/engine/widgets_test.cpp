/*
 * Checks the device's widgets, tweens and sounds by acting on them as a player or the game would
 * and looking at what their callbacks report. Buttons, toggles and input fields answer at once,
 * without a frame being run. Animator states and tweens move on only as the device runs, so their
 * tests compare end times with the device clock. For sound, a recording output takes the place of
 * the real one and lists the calls in the order they arrive.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/animator.h"
#include "engine/audio_output.h"
#include "engine/audio_source.h"
#include "engine/button.h"
#include "engine/game_object.h"
#include "engine/input_field.h"
#include "engine/toggle.h"
#include "engine/tweens.h"
#include "support/test_device.h"

namespace {

using testing_support::TestDevice;

TEST(ButtonWidget, TapRunsListenersOnlyWhileTappable) {
  TestDevice device;
  auto& object = device->createRoot("Dice");
  auto& button = object.addComponent<engine::Button>();
  std::vector<int> calls;
  button.addListener([&] { calls.push_back(1); });
  button.addListener([&] { calls.push_back(2); });

  struct Case { bool interactable; bool active; bool tapped; };
  // Either condition alone blocks the tap: a disabled button on an active object, and an enabled
  // one on an inactive object.
  for (Case c : {Case{true, true, true}, Case{false, true, false}, Case{true, false, false}}) {
    calls.clear();
    button.interactable = c.interactable;
    object.setActive(c.active);
    EXPECT_EQ(button.click(), c.tapped);
    EXPECT_EQ(calls, c.tapped ? std::vector<int>({1, 2}) : std::vector<int>{});
  }
  object.setActive(true);
  button.interactable = true;
  button.removeAllListeners();
  calls.clear();
  // The result says whether the button could be tapped, not whether anyone was listening.
  EXPECT_TRUE(button.click());
  EXPECT_TRUE(calls.empty());
}

TEST(ButtonWidget, ListenerRemovingListenersDoesNotBreakTheTap) {
  TestDevice device;
  auto& button = device->createRoot("B").addComponent<engine::Button>();
  int second = 0;
  // The tap under way still reaches the second listener, and only the next tap finds none, so
  // second ends at 1. The list must therefore not be emptied under the loop that walks it.
  button.addListener([&] { button.removeAllListeners(); });
  button.addListener([&] { ++second; });
  button.click();
  button.click();
  EXPECT_EQ(second, 1);
}

TEST(ToggleWidget, TapFlipsAndReportsSilentSetDoesNot) {
  TestDevice device;
  auto& toggle = device->createRoot("T").addComponent<engine::Toggle>();
  std::vector<bool> heard;
  toggle.addListener([&](bool on) { heard.push_back(on); });
  toggle.click();
  toggle.click();
  // The second argument false turns off the report: the state becomes true, but heard keeps just
  // the two taps.
  toggle.setIsOn(true, false);
  EXPECT_EQ(heard, (std::vector<bool>{true, false}));
  EXPECT_TRUE(toggle.isOn());
}

TEST(InputFieldWidget, TypingIsCutToTheLimitAndEndsTheEdit) {
  TestDevice device;
  auto& field = device->createRoot("Name").addComponent<engine::InputField>();
  field.characterLimit = 5;
  std::string ended;
  field.addEndEditListener([&](const std::string& t) { ended = t; });
  EXPECT_TRUE(field.type("Nickname"));
  EXPECT_EQ(field.text(), "Nickn");
  // The listener gets the text after the cut, the same five characters the field holds.
  EXPECT_EQ(ended, "Nickn");
  field.interactable = false;
  EXPECT_FALSE(field.type("Other"));
  EXPECT_EQ(field.text(), "Nickn");
}

TEST(AnimatorWidget, StateEndsAfterItsLengthAndCallsBackOnce) {
  TestDevice device;
  auto& animator = device->createRoot("Anim").addComponent<engine::Animator>();
  int ended = 0;
  double endedAt = -1;
  animator.addState("RollDiceAnimation", 0.5, [&] { ++ended; endedAt = device->time(); });
  device->runFrame(1.0 / 60);  // starts the component
  ASSERT_TRUE(animator.play("RollDiceAnimation"));
  device->runFor(0.4);
  EXPECT_TRUE(animator.isPlaying());
  // Running far past the end shows that the callback does not come again.
  device->runFor(1.0);
  EXPECT_FALSE(animator.isPlaying());
  EXPECT_EQ(ended, 1);
  // play was called at 1/60, so the end is due at 1/60 + 0.5; the tolerance allows one frame,
  // since the state ends on a frame.
  EXPECT_NEAR(endedAt, 1.0 / 60 + 0.5, 1.0 / 60 + 1e-9);
  EXPECT_FALSE(animator.play("Missing"));
}

TEST(TweenRunner, MovesLinearlyAndCompletesExactlyAtItsEnd) {
  TestDevice device;
  std::vector<engine::Vec2> seen;
  double completedAt = -1;
  // With a null owner the tween is tied to no component, so no destroyed object can stop it.
  device->tweens().start(nullptr, {0, 0}, {10, 20}, 0.25, [&](engine::Vec2 v) { seen.push_back(v); },
                         [&] { completedAt = device->time(); });
  device->runFor(1.0);
  ASSERT_FALSE(seen.empty());
  EXPECT_NEAR(completedAt, 0.25, 1e-9);
  EXPECT_EQ(seen.back(), (engine::Vec2{10, 20}));
  // From {0, 0} to {10, 20} y stays twice x, and the loop after this one checks that the movement
  // never goes back.
  for (const auto& v : seen) EXPECT_NEAR(v.y, 2 * v.x, 1e-9) << "the path is a straight line";
  for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i].x, seen[i - 1].x);
}

TEST(TweenRunner, TweensStartedByATimedCallTakeNothingOfThatFrame) {
  // Staggered hops: each starts from a timed call and must end exactly one
  // duration later, whatever the frame length.
  for (double frame : {1.0 / 60, 1.0 / 30, 0.1}) {
    TestDevice device;
    // The audio source is here only as a component that can own timed calls and tweens.
    auto& owner = device->createRoot("Pawn").addComponent<engine::AudioSource>();
    std::vector<double> ends;
    for (int i = 0; i < 4; ++i) {
      owner.invoke("MoveDelayed", 0.13 * i, [&] {
        // A tween that also used up the frame in which it was started would end early by up to
        // that frame, and the error would change with the frame length.
        device->tweens().start(&owner, {0, 0}, {1, 0}, 0.13, nullptr, [&] { ends.push_back(device->time()); });
      });
    }
    while (device->time() < 1.0) device->runFrame(std::min(frame, device->nextStep(frame)));
    ASSERT_EQ(ends.size(), 4u);
    // The last hop starts at 0.13 * 3 = 0.39 and ends at 0.39 + 0.13 = 0.52.
    EXPECT_NEAR(ends.back(), 0.52, 1e-9) << "frame " << frame;
  }
}

TEST(AnimatorWidget, StatePlayedByATimedCallLastsItsFullLength) {
  TestDevice device;
  auto& animator = device->createRoot("Anim").addComponent<engine::Animator>();
  double endedAt = -1;
  animator.addState("RollDiceAnimation", 0.5, [&] { endedAt = device->time(); });
  animator.invoke("Roll", 0.3, [&] { animator.play("RollDiceAnimation"); });
  device->runFor(2.0);
  // Due at 0.3 + 0.5 = 0.8: the state may end up to one frame late but never early.
  EXPECT_GE(endedAt, 0.8 - 1e-9);
  EXPECT_LT(endedAt, 0.8 + 1.0 / 60 + 1e-9);
}

TEST(TweenRunner, DestroyedOwnerStopsItsTweens) {
  TestDevice device;
  auto& object = device->createRoot("Pawn");
  auto& owner = object.addComponent<engine::AudioSource>();
  bool completed = false;
  device->tweens().start(&owner, {0, 0}, {1, 1}, 0.5, nullptr, [&] { completed = true; });
  // The tween has started but no frame has run, so its completion could only come after the owner
  // is gone.
  object.destroy();
  device->runFor(1.0);
  EXPECT_FALSE(completed);
}

TEST(AudioSourceWidget, CountsPlaysAndFollowsTheGlobalVolume) {
  TestDevice device;
  auto& audio = device->createRoot("Sound").addComponent<engine::AudioSource>("step1");
  audio.volume = 0.5;
  audio.play();
  audio.playOneShot("home");
  EXPECT_EQ(audio.playCount(), 2);
  EXPECT_EQ(audio.lastClip(), "home");
  device->audioVolume = 0;
  // The source's own volume is still 0.5; the global volume of 0 silences it without changing
  // that.
  EXPECT_EQ(audio.effectiveVolume(), 0);
}

// What a device's audio output is told, one line per call.
class RecordedOutput : public engine::AudioOutput {
 public:
  void play(const engine::AudioSource&, const std::string& clip, double volume, bool loop, bool alone) override {
    // to_string gives six decimals, such as 0.500000, and the first three characters keep 0.5,
    // which is enough for volumes below ten.
    calls.push_back("play " + clip + " " + std::to_string(volume).substr(0, 3) + (loop ? " loop" : " once") +
                    (alone ? " alone" : " over"));
  }
  void stop(const engine::AudioSource&) override { calls.push_back("stop"); }
  void setGlobalVolume(double volume) override { calls.push_back("volume " + std::to_string(volume).substr(0, 3)); }
  std::vector<std::string> calls;
};

TEST(AudioSourceWidget, SoundsReachTheOutputWithTheirLoopsStopsAndTheGlobalVolumeAtOnce) {
  TestDevice device;
  RecordedOutput output;
  // Attaching an output tells it the current global volume at once, which is the first expected
  // entry.
  device->setAudioOutput(&output);
  auto& object = device->createRoot("Clock");
  auto& warning = object.addComponent<engine::AudioSource>("warning");
  warning.loop = true;
  warning.volume = 0.5;
  warning.play();
  // The one-shot is reported as played over the looping clip and once, although loop is set on the
  // source.
  warning.playOneShot("tick");
  warning.stop();
  device->audioVolume = 0;
  device->runFrame(1.0 / 60);
  device->audioVolume = 1;
  // The new volume must reach the output before this play, and the frame that follows must not
  // send it a second time.
  warning.play();  // in the frame the volume came back: it plays at it
  device->runFrame(1.0 / 60);
  // The loop is still playing, so destroying its object has to produce the final stop.
  object.destroy();
  device->runFrame(1.0 / 60);
  // output is declared after device and is destroyed before it, so the device must let go of the
  // pointer first.
  device->setAudioOutput(nullptr);
  EXPECT_EQ(output.calls, (std::vector<std::string>{"volume 1.0", "play warning 0.5 loop alone", "play tick 0.5 once over",
                                                    "stop", "volume 0.0", "volume 1.0", "play warning 0.5 loop alone",
                                                    "stop"}));
}

}  // namespace
