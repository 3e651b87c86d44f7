#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/animator.h"
#include "engine/component.h"
#include "engine/device.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/random.h"
#include "engine/secret_store.h"
#include "support/test_device.h"

namespace {

using testing_support::TestDevice;

std::string readAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string readFolder(const std::filesystem::path& dir) {
  std::string all;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file()) all += readAll(entry.path());
  }
  return all;
}

TEST(Devices, SingletonsArePerDevice) {
  struct Record { std::string name; };
  TestDevice alice("alice"), bob("bob");
  alice->singleton<Record>().name = "Alice";
  alice->prefs().setInt("EnableSounds", 1);
  EXPECT_EQ(bob->singleton<Record>().name, "");
  EXPECT_FALSE(bob->prefs().hasKey("EnableSounds"));
  EXPECT_EQ(alice->singleton<Record>().name, "Alice");
}

TEST(Devices, EachDeviceFramesRunAsTheCurrentDevice) {
  TestDevice alice("alice"), bob("bob");
  struct Recorder : engine::Component {
    std::string seen;
    void Start() override { seen = engine::Device::current().name(); }
  };
  auto& a = alice->createRoot("R").addComponent<Recorder>();
  auto& b = bob->createRoot("R").addComponent<Recorder>();
  alice->runFrame(0.016);
  bob->runFrame(0.016);
  EXPECT_EQ(a.seen, "alice");
  EXPECT_EQ(b.seen, "bob");
}

TEST(Devices, PrefsSurviveARestartOfTheDevice) {
  const auto dir = TestDevice::freshDir("restart");
  {
    TestDevice phone("phone", 1, dir);
    phone->prefs().setString("LoggedType", "Guest");
    phone->prefs().setInt("GamesPlayed", 3);
    phone->prefs().save();
  }
  TestDevice again("phone", 1, dir);
  EXPECT_EQ(again->prefs().getString("LoggedType"), "Guest");
  EXPECT_EQ(again->prefs().getInt("GamesPlayed", 1), 3);
  std::filesystem::remove_all(dir);
}

TEST(Devices, SavedPasswordStaysOutOfThePrefsFileAndTheLog) {
  const auto dir = TestDevice::freshDir("secret");
  const std::string password = "correct-horse-battery";
  {
    TestDevice phone("phone", 1, dir);
    phone->log().registerSecret(password);
    phone->prefs().setString("email_account", "ann@example.org");
    phone->secrets().set("password", password);
    phone->prefs().save();
    phone->log().info("signing in with " + password);
    for (const auto& line : phone->log().lines()) EXPECT_EQ(line.find(password), std::string::npos) << line;
  }
  EXPECT_EQ(readFolder(dir).find(password), std::string::npos) << "no file holds the password in the clear";
  TestDevice again("phone", 1, dir);
  EXPECT_EQ(again->secrets().get("password"), password);
  std::filesystem::remove_all(dir);
}

TEST(Devices, SeededRandomReplaysPerDevice) {
  TestDevice a("a", 42), b("b", 42), c("c", 43);
  std::vector<int> ra, rb, rc;
  for (int i = 0; i < 20; ++i) {
    ra.push_back(a->random().range(1, 6));
    rb.push_back(b->random().range(1, 6));
    rc.push_back(c->random().range(1, 6));
  }
  EXPECT_EQ(ra, rb);
  EXPECT_NE(ra, rc);
}

// The clock moves with the device's time, so a virtual device reads the
// same ticks on every run; a device without a start reads today's date.
TEST(Devices, LocalClockTicksFollowTheDeviceTime) {
  engine::Device::Options options;
  options.dataDir = TestDevice::freshDir("clock");
  options.localClockStart = 638000000000000000;
  {
    engine::Device device(options);
    EXPECT_EQ(device.localClockTicks(), 638000000000000000);
    device.runFor(2.5);
    EXPECT_EQ(device.localClockTicks(), 638000000025000000);
    // Set back a day, the clock goes on from there; the game clock does not move.
    device.setLocalClockTicks(638000000025000000 - 864000000000);
    device.runFor(1.0);
    EXPECT_EQ(device.localClockTicks(), 638000000035000000 - 864000000000);
    EXPECT_NEAR(device.time(), 3.5, 1e-9);
  }
  options.localClockStart.reset();
  engine::Device now(options);
  // 2024-01-01 and 2200-01-01 in ticks: a clock read from the system lies between.
  EXPECT_GT(now.localClockTicks(), 638396640000000000);
  EXPECT_LT(now.localClockTicks(), 693937152000000000);
  std::filesystem::remove_all(options.dataDir);
}

}  // namespace

namespace {

struct StartProbe : engine::Component {
  bool startedHere = false;
  void Start() override { startedHere = true; }
};

}  // namespace

// A closed window's components wait to start without making virtual time step
// frame by frame; shown, they start on the next frame.
TEST(Devices, ComponentsUnderAHiddenObjectLetVirtualTimeJump) {
  TestDevice device("hidden-start");
  engine::GameObject& window = device->createRoot("Window");
  auto& probe = window.addChild("Content").addComponent<StartProbe>();
  window.setActive(false);
  device->runFor(100.0);
  EXPECT_LT(device->frameCount(), 10u);
  EXPECT_FALSE(probe.startedHere);
  window.setActive(true);
  device->runFor(0.02);
  EXPECT_TRUE(probe.startedHere);
}

// Only a show of the object that hides a waiting component can let it start:
// shows of others leave it waiting, and once the inner of two closed windows
// opens, it is the outer one that hides it.
TEST(Devices, AWaitingComponentStartsWhenTheLastObjectHidingItIsShown) {
  TestDevice device("nested-start");
  engine::GameObject& outer = device->createRoot("Outer");
  engine::GameObject& inner = outer.addChild("Inner");
  engine::GameObject& other = device->createRoot("Other");
  auto& probe = inner.addChild("Content").addComponent<StartProbe>();
  inner.setActive(false);
  outer.setActive(false);
  device->runFrame(1.0 / 60);
  for (int i = 0; i < 3; ++i) {
    other.setActive(i % 2 == 0);
    device->runFrame(1.0 / 60);
  }
  inner.setActive(true);
  device->runFrame(1.0 / 60);
  EXPECT_FALSE(probe.startedHere);
  outer.setActive(true);
  device->runFrame(1.0 / 60);
  EXPECT_TRUE(probe.startedHere);
}

namespace {

// Updates every frame while wanted; may show another object from its update.
struct UpdateProbe : engine::Component {
  bool wanted = true;
  engine::GameObject* showOnUpdate = nullptr;
  std::vector<std::uint64_t> updatedInFrames;
  bool wantsUpdate() const override { return wanted; }
  void Update(double) override {
    updatedInFrames.push_back(device().frameCount());
    if (showOnUpdate) showOnUpdate->setActive(true);
  }
};

}  // namespace

// The components of hidden objects are passed over, but one shown by an
// earlier update of the same frame updates in that frame, as it always did.
TEST(Devices, AComponentShownByAnEarlierUpdateUpdatesInTheSameFrame) {
  TestDevice device("shown-by-update");
  auto& first = device->createRoot("First").addComponent<UpdateProbe>();
  engine::GameObject& later = device->createRoot("Later");
  auto& second = later.addComponent<UpdateProbe>();
  device->runFrame(1.0 / 60);  // both start and update
  later.setActive(false);
  device->runFrame(1.0 / 60);
  EXPECT_EQ(second.updatedInFrames.size(), 1u);
  first.showOnUpdate = &later;
  device->runFrame(1.0 / 60);
  ASSERT_EQ(second.updatedInFrames.size(), 2u);
  EXPECT_EQ(second.updatedInFrames[1], device->frameCount());
  EXPECT_EQ(first.updatedInFrames.size(), 3u);
}

// Whether an updater is shown follows every change above it: hiding a
// grandparent takes it out of the frames, turning its own object off and on
// meanwhile keeps it out, and showing the grandparent brings it back; one
// added under a hidden object waits, unstarted, until shown. A hidden
// updater lets virtual time jump.
TEST(Devices, AnUpdaterUpdatesOnlyWhileEveryObjectAboveItIsActive) {
  TestDevice device("shown-updaters");
  engine::GameObject& window = device->createRoot("Window");
  engine::GameObject& own = window.addChild("Panel").addChild("Clock");
  auto& probe = own.addComponent<UpdateProbe>();
  const auto updatesIn = [&](int frames) {
    const std::size_t before = probe.updatedInFrames.size();
    for (int i = 0; i < frames; ++i) device->runFrame(1.0 / 60);
    return probe.updatedInFrames.size() - before;
  };
  EXPECT_EQ(updatesIn(2), 2u);
  window.setActive(false);
  EXPECT_EQ(updatesIn(2), 0u);
  own.setActive(false);
  own.setActive(true);
  EXPECT_EQ(updatesIn(2), 0u);
  const std::uint64_t framesBefore = device->frameCount();
  device->runFor(10.0);
  EXPECT_LT(device->frameCount() - framesBefore, 5u) << "nothing shown updates";
  window.setActive(true);
  EXPECT_EQ(updatesIn(2), 2u);

  window.setActive(false);
  auto& late = window.addChild("Late").addComponent<UpdateProbe>();
  device->runFrame(1.0 / 60);
  EXPECT_FALSE(late.started());
  window.setActive(true);
  device->runFrame(1.0 / 60);
  EXPECT_TRUE(late.started());
  EXPECT_EQ(late.updatedInFrames.size(), 1u);
}

namespace {

// Notes the order of starts; its Start may show another object.
struct OrderedStart : engine::Component {
  OrderedStart(std::vector<std::string>& order, engine::GameObject* shows) : order(order), shows(shows) {}
  std::vector<std::string>& order;
  engine::GameObject* shows;
  void Start() override {
    order.push_back(gameObject().name());
    if (shows) shows->setActive(true);
  }
};

}  // namespace

// A component shown by another's Start starts in the same frame, and those
// that start together start in the order they were added, however long
// they waited.
TEST(Devices, ComponentsShownByAStartStartInTheSameFrameInTheOrderAdded) {
  TestDevice device("start-order");
  std::vector<std::string> order;
  engine::GameObject& window = device->createRoot("Window");
  window.setActive(false);
  window.addChild("Early").addComponent<OrderedStart>(order, nullptr);
  device->runFrame(1.0 / 60);
  EXPECT_TRUE(order.empty());
  device->createRoot("Opener").addComponent<OrderedStart>(order, &window);
  window.addChild("Later").addComponent<OrderedStart>(order, nullptr);
  device->runFrame(1.0 / 60);
  EXPECT_EQ(order, (std::vector<std::string>{"Opener", "Early", "Later"}));
}

namespace {

// Wants updates only while awake, and says so whenever that changes.
struct Sleeper : engine::Component {
  bool awake = false;
  std::vector<std::uint64_t> updatedInFrames;
  bool wantsUpdate() const override { return awake; }
  bool reportsWantsUpdate() const override { return true; }
  void setAwake(bool on) {
    awake = on;
    noteWantsUpdateChange(on);
  }
  void Update(double) override { updatedInFrames.push_back(device().frameCount()); }
};

// Runs `act` from its next update, once.
struct OnNextUpdate : engine::Component {
  std::function<void()> act;
  bool wantsUpdate() const override { return static_cast<bool>(act); }
  void Update(double) override { std::exchange(act, nullptr)(); }
};

}  // namespace

// A component that reports its wantsUpdate is left out while asleep, so
// virtual time jumps; woken by an earlier update it updates in that same
// frame, as any shown updater would; asleep again, or hidden (also by an
// earlier update), it does not.
TEST(Devices, AnUpdaterThatReportsItsWantsIsUpdatedFromTheFrameItWakes) {
  TestDevice device("wakes");
  auto& waker = device->createRoot("Waker").addComponent<OnNextUpdate>();
  engine::GameObject& own = device->createRoot("Sleeper");
  auto& sleeper = own.addComponent<Sleeper>();
  device->runFrame(1.0 / 60);
  const std::uint64_t framesBefore = device->frameCount();
  device->runFor(10.0);
  EXPECT_LT(device->frameCount() - framesBefore, 5u);
  EXPECT_TRUE(sleeper.updatedInFrames.empty());

  waker.act = [&] { sleeper.setAwake(true); };
  device->runFrame(1.0 / 60);
  ASSERT_EQ(sleeper.updatedInFrames.size(), 1u);
  EXPECT_EQ(sleeper.updatedInFrames[0], device->frameCount());
  device->runFrame(1.0 / 60);
  EXPECT_EQ(sleeper.updatedInFrames.size(), 2u);

  sleeper.setAwake(false);
  device->runFrame(1.0 / 60);
  EXPECT_EQ(sleeper.updatedInFrames.size(), 2u);
  own.setActive(false);
  sleeper.setAwake(true);
  device->runFrame(1.0 / 60);
  EXPECT_EQ(sleeper.updatedInFrames.size(), 2u);
  own.setActive(true);
  device->runFrame(1.0 / 60);
  EXPECT_EQ(sleeper.updatedInFrames.size(), 3u);
  waker.act = [&] { own.setActive(false); };
  device->runFrame(1.0 / 60);
  EXPECT_EQ(sleeper.updatedInFrames.size(), 3u) << "hidden by an earlier update of the frame";

  sleeper.setAwake(false);
  own.setActive(true);
  device->runFrame(1.0 / 60);
  EXPECT_EQ(sleeper.updatedInFrames.size(), 3u) << "put to sleep while hidden";
  sleeper.setAwake(true);
  device->runFrame(1.0 / 60);
  EXPECT_EQ(sleeper.updatedInFrames.size(), 4u);
}

// An animation state ends at its length counted in the time it was shown:
// played while hidden it waits; played from an earlier update, or again
// from its own end, it starts at that frame's time.
TEST(Devices, AnAnimatorEndsAtItsLengthHoweverItWasPlayed) {
  TestDevice device("animator-plays");
  device->framesWhileAnimating = false;
  auto& player = device->createRoot("Player").addComponent<OnNextUpdate>();
  engine::GameObject& window = device->createRoot("Window");
  auto& animator = window.addComponent<engine::Animator>();
  std::vector<double> ends;
  int replays = 1;
  animator.addState("Roll", 0.5, [&] {
    ends.push_back(device->time());
    if (replays-- > 0) animator.play("Roll");
  });
  device->runFrame(1.0 / 60);

  window.setActive(false);
  animator.play("Roll");
  device->runFor(2.0);
  EXPECT_TRUE(ends.empty());
  window.setActive(true);
  const double shownAt = device->time();
  device->runFor(2.0);
  ASSERT_EQ(ends.size(), 2u);
  EXPECT_NEAR(ends[0] - shownAt, 0.5, 1e-9);
  EXPECT_NEAR(ends[1] - ends[0], 0.5, 1e-9) << "played again from its own end";

  double playedAt = 0;
  player.act = [&] {
    playedAt = device->time();
    animator.play("Roll");
  };
  device->runFor(2.0);
  ASSERT_EQ(ends.size(), 3u);
  EXPECT_NEAR(ends[2] - playedAt, 0.5, 1e-9);
}

// A frame that only moves a tween or an animation state on does no work a
// player could act on; their ends, timed calls and updates do.
TEST(Devices, WorkDoneCountsWhatFramesRanButNotAnimationGoingOn) {
  TestDevice device("work");
  engine::GameObject& root = device->createRoot("Root");
  auto& animator = root.addComponent<engine::Animator>();
  animator.addState("Roll", 0.5);
  device->runFrame(1.0 / 60);  // starts the animator
  const auto quietFor = [&](double seconds) {
    const std::uint64_t before = device->workDone();
    for (double t = 0; t < seconds; t += 0.1) device->runFrame(0.1);
    return device->workDone() == before;
  };

  animator.play("Roll");
  EXPECT_TRUE(quietFor(0.3));
  EXPECT_FALSE(quietFor(0.3)) << "the state ended";

  device->tweens().start(nullptr, {0, 0}, {1, 1}, 0.45, [](engine::Vec2) {}, nullptr);
  EXPECT_TRUE(quietFor(0.3));
  EXPECT_FALSE(quietFor(0.3)) << "the tween ended";

  animator.invoke("Later", 0.35, [] {});
  EXPECT_TRUE(quietFor(0.3));
  EXPECT_FALSE(quietFor(0.3)) << "the timed call ran";

  root.addChild("Busy").addComponent<UpdateProbe>();
  EXPECT_FALSE(quietFor(0.1)) << "it started";
  EXPECT_FALSE(quietFor(0.1)) << "it updated";
}

// A device nobody watches jumps over animations: an animation state, a tween
// and a timed call each take one frame, at their own moments and in their
// order, with the tween at its end value; a component that updates every
// frame still gets its frames.
TEST(Devices, ADeviceJumpingOverAnimationsRunsFramesOnlyAtTheirEnds) {
  TestDevice device("jumps");
  device->framesWhileAnimating = false;
  engine::GameObject& root = device->createRoot("Root");
  auto& animator = root.addComponent<engine::Animator>();
  std::vector<std::pair<std::string, double>> ends;
  animator.addState("Roll", 0.5, [&] { ends.emplace_back("roll", device->time()); });
  device->runFrame(1.0 / 60);  // starts the animator
  const double start = device->time();
  const std::uint64_t framesBefore = device->frameCount();

  animator.play("Roll");
  engine::Vec2 last{};
  device->tweens().start(
      nullptr, {0, 0}, {1, 2}, 0.8, [&](engine::Vec2 at) { last = at; },
      [&] { ends.emplace_back("tween", device->time()); });
  animator.invoke("Later", 0.3, [&] { ends.emplace_back("call", device->time()); });
  device->runFor(2.0);

  ASSERT_EQ(ends.size(), 3u);
  const std::vector<std::pair<std::string, double>> expected{{"call", 0.3}, {"roll", 0.5}, {"tween", 0.8}};
  for (std::size_t i = 0; i < ends.size(); ++i) {
    EXPECT_EQ(ends[i].first, expected[i].first);
    EXPECT_NEAR(ends[i].second - start, expected[i].second, 1e-9) << ends[i].first;
  }
  EXPECT_EQ(last.x, 1);
  EXPECT_EQ(last.y, 2);
  EXPECT_LE(device->frameCount() - framesBefore, 4u);

  auto& probe = root.addChild("Busy").addComponent<UpdateProbe>();
  animator.play("Roll");
  device->runFor(0.5);
  EXPECT_GE(probe.updatedInFrames.size(), 29u);
}

namespace {

// Takes another updater out of the device from its own update.
struct Unregisterer : engine::Component {
  engine::Component* victim = nullptr;
  bool wantsUpdate() const override { return true; }
  void Update(double) override {
    if (victim) device().unregisterComponent(*std::exchange(victim, nullptr));
  }
};

}  // namespace

// An updater taken out during an update pass is not updated from then on,
// and those after it in the pass still are, in that frame and the next.
TEST(Devices, AnUpdaterTakenOutDuringThePassIsSkippedAndTheRestStillUpdate) {
  TestDevice device("holes");
  auto& taker = device->createRoot("Taker").addComponent<Unregisterer>();
  auto& gone = device->createRoot("Gone").addComponent<UpdateProbe>();
  auto& after = device->createRoot("After").addComponent<UpdateProbe>();
  device->runFrame(1.0 / 60);
  taker.victim = &gone;
  device->runFrame(1.0 / 60);
  device->runFrame(1.0 / 60);
  EXPECT_EQ(gone.updatedInFrames.size(), 1u);
  EXPECT_EQ(after.updatedInFrames.size(), 3u);
}
