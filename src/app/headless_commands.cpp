#include "app/headless_commands.h"

#include <charconv>
#include <memory>
#include <ostream>
#include <string>

#include "app/match_course.h"
#include "app/match_player.h"
#include "engine/automation.h"
#include "engine/device.h"
#include "match/game_manager.h"

namespace app {
namespace {

// Game time may run at most this many times the clock: beyond it a frame of
// the wall clock would skip through a whole throw.
constexpr double kLargestSpeed = 50;

bool parseNumber(std::string_view text, double& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc{} && end == text.data() + text.size();
}

bool speed(engine::Device& device, std::string_view rest, std::string& error) {
  double factor = 0;
  if (!parseNumber(rest, factor) || factor <= 0 || factor > kLargestSpeed) {
    error = "speed needs a factor above 0, at most " + std::to_string(static_cast<int>(kLargestSpeed));
    return false;
  }
  device.timeScale = factor;
  return true;
}

// One frame at a time, so that the course sees every throw and the player
// answers every offer at once.
bool playMatch(engine::Device& device, MatchPlayer& player, std::string_view rest, std::ostream& out,
               std::string& error) {
  double limit = 0;
  if (!parseNumber(rest, limit) || limit <= 0) {
    error = "play-match needs a number of seconds";
    return false;
  }
  MatchCourse course(device, out);
  const double start = device.time();
  while (true) {
    course.observe();
    if (course.resultsTold()) return true;
    if (device.scenes().activeScene() != "GameScene" && device.time() - start > 1) {
      error = "the match scene was left before the results (now in " + device.scenes().activeScene() + ")";
      return false;
    }
    if (device.time() - start >= limit) {
      error = "no results within " + std::string(rest) + " s";
      return false;
    }
    player.act();
    course.observe();  // a tapped die starts rolling at once, maybe ending within the next frame
    device.runFor(device.options().frameSeconds);
  }
}

bool awaitWrites(engine::Device& device, std::string_view rest, std::string& error) {
  double limit = 0;
  if (!parseNumber(rest, limit) || limit <= 0) {
    error = "await-writes needs a number of seconds";
    return false;
  }
  const auto& gm = device.singleton<match::GameManager>();
  if (device.runUntil([&] { return gm.gameStartUserDataUpdateCounter <= 0; }, limit)) return true;
  error = std::to_string(gm.gameStartUserDataUpdateCounter) + " player-data writes unconfirmed after " +
          std::string(rest) + " s";
  return false;
}

}  // namespace

void registerHeadlessCommands(engine::Automation& automation, engine::Device& device, std::uint64_t seed) {
  automation.addCommand("speed", [&device](std::string_view rest, std::ostream&, std::string& error) {
    return speed(device, rest, error);
  });
  auto player = std::make_shared<MatchPlayer>(device, seed);
  automation.addCommand("play-match",
                        [&device, player](std::string_view rest, std::ostream& out, std::string& error) {
                          return playMatch(device, *player, rest, out, error);
                        });
  automation.addCommand("await-writes", [&device](std::string_view rest, std::ostream&, std::string& error) {
    return awaitWrites(device, rest, error);
  });
}

}  // namespace app
