// The rewarded video: "finished" only once the view is complete, once per view; a skipped,
// failed, late or unconfigured video gives no reward.
#include <gtest/gtest.h>

#include "ads/ad_services.h"
#include "ads/ad_view.h"
#include "ads/ads_world.h"
#include "engine/device.h"
#include "services/ad_network.h"
#include "services/service_hub.h"

namespace ads::test {
namespace {

using services::RewardedVideoOutcome;

// Counts instead of flags, so an outcome reported twice shows up as 2. The callbacks hold a
// reference to it, so it has to outlive the runs that follow the show.
struct Outcomes {
  int finished = 0;
  int skipped = 0;
  int failed = 0;
};

// Shows the video as the menu's button does, when the network reports it ready.
bool showVideo(AdsWorld& world, Outcomes& out) {
  services::AdNetwork* video = services::ServiceHub::of(world.device()).videoNetwork;
  // False means that nothing was asked for, so no callback will come. True says only that the show
  // was requested: it can still end in the failure callback.
  if (!video || !video->isRewardedVideoReady(AdServices::kRewardedPlacement)) return false;
  video->showRewardedVideo(
      AdServices::kRewardedPlacement,
      [&out](const RewardedVideoOutcome& outcome) { ++(outcome == RewardedVideoOutcome::Finished ? out.finished : out.skipped); },
      [&out](const services::ServiceError&) { ++out.failed; });
  return true;
}

TEST(RewardedVideo, FinishedOnceWhenTheWholeViewPassed) {
  AdsWorld world({.videoSeconds = 5});
  world.start();
  world.run(3);
  Outcomes out;
  ASSERT_TRUE(showVideo(world, out));
  world.run(0.1);
  EXPECT_EQ(world.shownAd(), "video.png");
  // With the 0.1 s before, 4.6 of the 5 s have passed, so nothing may be paid yet. The next second
  // takes the view to 5.6 s, past its end.
  world.run(4.5);
  EXPECT_EQ(out.finished, 0);
  world.run(1);
  EXPECT_EQ(world.shownAd(), "");
  // Closing after the end and waiting on must not report a second outcome for the same view.
  world.closeAd();
  world.run(30);
  EXPECT_EQ(out.finished, 1);
  EXPECT_EQ(out.skipped + out.failed, 0);
  // The next video was fetched for the next press.
  EXPECT_TRUE(showVideo(world, out));
}

TEST(RewardedVideo, ClosedEarlyIsSkipped) {
  AdsWorld world({.videoSeconds = 5});
  world.start();
  world.run(3);
  Outcomes out;
  ASSERT_TRUE(showVideo(world, out));
  world.run(3);
  world.closeAd();
  world.run(10);
  EXPECT_EQ(out.skipped, 1);
  EXPECT_EQ(out.finished, 0);
}

TEST(RewardedVideo, NotShownWhileAnotherAdIsUpFails) {
  AdsWorld world;
  world.start();
  world.run(3);
  // The store's ad takes the screen first. The video is still ready, so the request is accepted
  // and the refusal arrives through the error callback.
  world.showAd(match::AdLocation::StoreWindow);
  ASSERT_EQ(world.shownAd(), "a.png");
  Outcomes out;
  ASSERT_TRUE(showVideo(world, out));
  world.run(10);
  EXPECT_EQ(out.failed, 1);
  EXPECT_EQ(out.finished, 0);
  EXPECT_EQ(world.shownAd(), "a.png");
}

TEST(RewardedVideo, SilentLateOrUnconfiguredServerNeverReady) {
  for (const int which : {0, 1, 2}) {
    SCOPED_TRACE(which);
    AdsWorld world({.video = which != 2});
    if (which == 0) world.http().setDelay(kVideo, std::nullopt);
    if (which == 1) world.http().setDelay(kVideo, 30.0);
    world.start();
    // Long enough for the 30 s answer of case 1 to have arrived, so a late video has to stay
    // unready, not just be slow.
    world.run(60);
    Outcomes out;
    EXPECT_FALSE(showVideo(world, out));
    if (which == 2) {
      EXPECT_EQ(world.http().count(kVideo), 0);
    }
  }
}

}  // namespace
}  // namespace ads::test
