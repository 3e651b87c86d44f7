// The fortune wheel on a guest session of the in-process server: the free
// spin's wait by the server's clock, the countdown, the draw, the stop angle
// and the one write that charges or stamps and credits.
#include <gtest/gtest.h>

#include <cmath>

#include "config/wheel_settings.h"
#include "economy/fortune_wheel_manager.h"
#include "economy/fortune_wheel_window.h"
#include "economy/wheel_clock.h"
#include "engine/button.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "signed_in_phone.h"

namespace economy::test {
namespace {

constexpr std::int64_t kSecond = 10'000'000;
constexpr std::int64_t kHour = 3600 * kSecond;
constexpr std::int64_t kServerStart = 639000000000000000;  // the server's clock at virtual time 0

class Wheel : public SignedInPhone {
 protected:
  Wheel() : before_(config::WheelSettings::active()) {
    // The server's now moves with virtual time, whatever the phone's own clock says.
    WheelClock::of(device()).setSource([this](WheelClock::Answer ok, WheelClock::Failure err) {
      if (serverDown_) {
        err("no answer");
        return;
      }
      ok(serverNow());
    });
  }
  ~Wheel() override { config::WheelSettings::active() = before_; }

  std::int64_t serverNow() { return kServerStart + std::llround(device().realTime() * 1e7); }

  // Opens the wheel for a player with `coins` whose last free spin was `ago` before now.
  // The time is put into the loaded record just before the window opens, so
  // that `ago` holds to a few hundredths of a second when the test reads.
  FortuneWheelManager& open(int coins, std::int64_t ago) {
    loadRecord({{"coinsLeaderboard", std::to_string(coins)}, {"FortuneWheelLastFreeTime", "0"}});
    stamp_ = serverNow() - ago;
    record().data->insert_or_assign("FortuneWheelLastFreeTime", std::to_string(stamp_));
    return reopen();
  }
  // Runs until `seconds` have passed since the stored last free spin.
  void runTo(double seconds) {
    device().runFor(static_cast<double>(stamp_ + std::llround(seconds * 1e7) - serverNow()) / 1e7);
  }
  FortuneWheelManager& reopen() {
    if (engine::GameObject* menu = device().findPath("Menu")) menu->destroy();
    device().runFor(0.02);
    FortuneWheelManager& wheel = buildFortuneWheelWindow(device().createRoot("Menu"));
    wheel.gameObject().setActive(true);
    device().runFor(0.02);
    return wheel;
  }
  void onlySector(std::size_t i) {
    auto& sectors = config::WheelSettings::active().sectors;
    for (std::size_t k = 0; k < sectors.size(); ++k) sectors[k].weight = k == i ? 1 : 0;
  }
  std::string timer() { return text("Menu/FortuneWheelWindow/NextTurnTimer/Text"); }
  int serverCoins() { return std::stoi(serverData().at("coinsLeaderboard")); }

  config::WheelSettings before_;
  bool serverDown_ = false;
  std::int64_t stamp_ = 0;
};

// Due once less than a second is left: not with a second to go at 9 s.
TEST_F(Wheel, TheFreeSpinIsDueAfterTenSecondsNotNine) {
  open(0, 0);
  runTo(8.99);
  EXPECT_EQ(timer(), "00:00:01");
  EXPECT_FALSE(shown("Menu/FortuneWheelWindow/FreeTurnButton"));
  runTo(10.0);
  EXPECT_EQ(timer(), "Ready!");
  EXPECT_TRUE(shown("Menu/FortuneWheelWindow/FreeTurnIndicator"));
  EXPECT_TRUE(tappable("Menu/FortuneWheelWindow/FreeTurnButton"));
}

TEST_F(Wheel, CountdownsCountWholeHoursAndADayIsNotDue) {
  config::WheelSettings::active().waitHours = 30;
  config::WheelSettings::active().waitSeconds = 0;
  // Time left when the window opens; half a second over the whole second
  // shown, as the reading comes a few frames later.
  const struct {
    std::int64_t left;
    const char* shown;
  } cases[] = {
      {2 * kHour + 5 * 60 * kSecond + 3 * kSecond, "02:05:03"},
      {26 * kHour + 5 * kSecond, "26:00:05"},
      {24 * kHour, "24:00:00"},
      {kSecond, "00:00:01"},
      {0, "Ready!"},
  };
  for (const auto& c : cases) {
    FortuneWheelManager& wheel = open(0, 30 * kHour - c.left - kSecond / 2);
    EXPECT_EQ(timer(), c.shown) << c.left;
    EXPECT_EQ(wheel.freeTurnAvailable(), std::string(c.shown) == "Ready!") << c.left;
  }
}

TEST(WheelDraw, TheFirstSectorWhoseRunningWeightReachesTheDraw) {
  std::vector<FortuneWheelSector> sectors(8);
  const int weights[] = {10, 20, 0, 30, 40, 50, 60, 70};
  for (int i = 0; i < 8; ++i) sectors[i].Probability = weights[i];
  const struct {
    int r;
    std::optional<std::size_t> sector;
  } cases[] = {{1, 0},   {10, 0},  {11, 1},  {30, 1},   {31, 3},  {60, 3},       {61, 4},
               {100, 4}, {101, 5}, {150, 5}, {151, 6},  {210, 6}, {211, 7},      {280, 7},
               {0, std::nullopt},  {281, std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(FortuneWheelManager::sectorForDraw(sectors, c.r), c.sector) << c.r;
}

// Each sector of the eight alone in the draw: where the wheel stops, and the
// prize credited once, in the spin's one write.
TEST_F(Wheel, EachSectorStopsAtItsAngleAndItsPrizeIsCreditedOnce) {
  const auto sectors = config::WheelSettings::active().sectors;
  ASSERT_EQ(sectors.size(), 8u);
  for (std::size_t i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    onlySector(i);
    FortuneWheelManager& wheel = open(1000, 20 * kSecond);
    ASSERT_TRUE(wheel.freeTurnAvailable());
    tap("Menu/FortuneWheelWindow/FreeTurnButton");
    EXPECT_TRUE(wheel.spinning());
    settle(0.5);
    EXPECT_EQ(serverCoins(), 1000 + sectors[i].prize);  // credited as the spin starts
    device().runFor(4.0);
    EXPECT_FALSE(wheel.spinning());
    EXPECT_FLOAT_EQ(wheel.rotation(), 1800.0f + 45.0f * (i + 1));
    EXPECT_EQ(text("Menu/FortuneWheelWindow/DeltaCoins"), "+" + std::to_string(sectors[i].prize));
    settle(2.0);
    EXPECT_EQ(serverCoins(), 1000 + sectors[i].prize);
    EXPECT_EQ(record().GetCoins(), 1000 + sectors[i].prize);
  }
}

TEST_F(Wheel, ThePaidSpinChargesAndCreditsInOneWriteAndTheNextStartsWhereItStopped) {
  onlySector(0);
  FortuneWheelManager& wheel = open(1000, 0);
  tap("Menu/FortuneWheelWindow/PaidTurnButton");
  EXPECT_EQ(text("Menu/FortuneWheelWindow/DeltaCoins"), "-300");
  device().runFor(4.1);
  EXPECT_FLOAT_EQ(wheel.rotation(), 1845.0f);
  EXPECT_EQ(record().GetCoins(), 1000 - 300 + 100);
  tap("Menu/FortuneWheelWindow/PaidTurnButton");
  device().runFor(0.02);
  EXPECT_NEAR(wheel.rotation(), 45.0f, 0.01);
  device().runFor(4.1);
  EXPECT_FLOAT_EQ(wheel.rotation(), 1845.0f);
  settle();
  EXPECT_EQ(serverCoins(), 1000 - 2 * 300 + 2 * 100);
}

TEST_F(Wheel, LeavingMidSpinKeepsThePrize) {
  onlySector(7);
  open(0, kHour);
  tap("Menu/FortuneWheelWindow/FreeTurnButton");
  device().runFor(1.0);
  device().findPath("Menu")->destroy();
  settle(2.0);
  EXPECT_EQ(serverCoins(), 5000);
}

TEST_F(Wheel, ATapMidSpinDoesNothingEvenWhenAFreeSpinFallsDue) {
  onlySector(1);
  FortuneWheelManager& wheel = open(1000, 8 * kSecond);
  tap("Menu/FortuneWheelWindow/PaidTurnButton");
  device().runFor(3.0);  // the free spin is due from 2 s on
  EXPECT_TRUE(wheel.spinning());
  EXPECT_TRUE(wheel.freeTurnAvailable());
  EXPECT_FALSE(tappable("Menu/FortuneWheelWindow/FreeTurnButton"));
  wheel.TurnWheelButtonClick();
  device().runFor(0.5);
  EXPECT_GT(wheel.rotation(), 1000.0f);  // the same spin, near its end
  device().runFor(1.0);
  settle();
  EXPECT_EQ(serverCoins(), 1000 - 300 + 250);
  EXPECT_TRUE(tappable("Menu/FortuneWheelWindow/FreeTurnButton"));
}

// The phone's own clock set a day either way changes neither the countdown
// nor whether the spin is due.
TEST_F(Wheel, TheDevicesClockMovedADayChangesNothing) {
  open(0, 4 * kSecond);
  for (const std::int64_t shift : {24 * kHour, -48 * kHour}) {
    device().setLocalClockTicks(device().localClockTicks() + shift);
    device().runFor(0.1);
    EXPECT_EQ(timer(), "00:00:05") << shift;
    EXPECT_FALSE(shown("Menu/FortuneWheelWindow/FreeTurnButton"));
  }
}

// A stored free time later than now (written by a clock set forward) counts
// as now: the wait is one period, not a day more.
TEST_F(Wheel, AStoredTimeLaterThanNowCountsAsNow) {
  open(0, -24 * kHour);
  EXPECT_EQ(timer(), "00:00:09");
  device().runFor(10.0);
  EXPECT_EQ(timer(), "Ready!");
}

TEST_F(Wheel, ClearedPreferencesKeepTheWait) {
  open(0, 20 * kSecond);
  tap("Menu/FortuneWheelWindow/FreeTurnButton");
  device().runFor(6.0);
  settle();
  device().prefs().deleteAll();
  device().prefs().save();
  const services::UserData stored = serverData();
  record() = account::MyPlayerData(account::MyPlayerData::Map(stored.begin(), stored.end()), true);
  reopen();
  EXPECT_NE(timer(), "Ready!");
  EXPECT_FALSE(shown("Menu/FortuneWheelWindow/FreeTurnButton"));
}

TEST_F(Wheel, NoFreeSpinUntilTheServerTimeIsKnown) {
  serverDown_ = true;
  open(1000, 20 * kSecond);
  device().runFor(1.0);
  EXPECT_EQ(timer(), "--:--:--");
  EXPECT_FALSE(shown("Menu/FortuneWheelWindow/FreeTurnButton"));
  EXPECT_TRUE(tappable("Menu/FortuneWheelWindow/PaidTurnButton"));
  serverDown_ = false;
  device().runFor(0.1);
  EXPECT_EQ(timer(), "Ready!");
}

TEST_F(Wheel, NoSectorsOrOnlyZeroWeightsMeanNoSpinAndALogLine) {
  for (auto& sector : config::WheelSettings::active().sectors) sector.weight = 0;
  FortuneWheelManager& wheel = open(1000, 0);
  tap("Menu/FortuneWheelWindow/PaidTurnButton");
  EXPECT_FALSE(wheel.spinning());
  settle();
  EXPECT_EQ(serverCoins(), 1000);
  EXPECT_TRUE(device().log().contains("Wheel: no sector can be drawn; no spin"));
  config::WheelSettings::active().sectors.clear();
  FortuneWheelManager& empty = reopen();
  empty.TurnWheel(false);
  EXPECT_FALSE(empty.spinning());
}

}  // namespace
}  // namespace economy::test
