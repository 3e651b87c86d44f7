// Two `ludo --headless` clients play a whole match over real sockets: a
// ludo-server on a free loopback port, both signing in as guests, meeting at
// the two-player table and each playing its own turns (die, then a
// highlighted pawn) to the results window with game time sped up. Both must
// tell the same match, and each balance, in the menu and on the server, must
// be the old one less the fee plus the prize of its place.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "server/loopback_support.h"
#include "support/headless_client.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFee = 500;
constexpr int kFirstPrize = 2 * kFee;

// A client of the test's server, with one of the bundled scripts.
struct Client : testing_support::HeadlessClient {
  Client(const fs::path& data, unsigned short port, const std::string& script)
      : HeadlessClient(LUDO_CLIENT_BINARY, data, port, script) {}
};

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> all;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) all.push_back(line);
  return all;
}

// Every value the menu's coin label showed, in order.
std::vector<int> menuCoins(const std::string& out) {
  std::vector<int> coins;
  // The menu shows coins in the coin format, groups of three digits apart ("5 000").
  const std::regex label("MenuScene/TopBar/CoinsText shown text=\"([0-9 ]+)\"");
  for (auto it = std::sregex_iterator(out.begin(), out.end(), label); it != std::sregex_iterator(); ++it) {
    std::string digits = (*it)[1].str();
    std::erase(digits, ' ');
    coins.push_back(std::stoi(digits));
  }
  return coins;
}

// What every device of the match must tell alike: the moves and captures
// on the board, the finishes and the rows of the results window. (Turn and
// throw lines around the end may differ: a device stops telling once its
// results show.)
std::vector<std::string> sharedCourse(const std::string& out) {
  std::vector<std::string> shared;
  for (const std::string& line : lines(out)) {
    const bool board = line.find(" moves pawn ") != std::string::npos ||
                       line.find(" brings pawn ") != std::string::npos ||
                       line.find(" is captured") != std::string::npos;
    const bool standing = line.find(" finishes in place ") != std::string::npos ||
                          line.starts_with("  place ") || line.starts_with("  still playing");
    if (board || standing) shared.push_back(line);
  }
  return shared;
}

// The places of the results window: place number to name.
std::map<int, std::string> places(const std::string& out) {
  std::map<int, std::string> rows;
  const std::regex row("^  place ([1-4]): ([^,]+)");
  for (const std::string& line : lines(out)) {
    std::smatch m;
    if (std::regex_search(line, m, row)) rows[std::stoi(m[1].str())] = m[2].str();
  }
  return rows;
}

int throwsBy(const std::string& out, const std::string& name) {
  int count = 0;
  for (const std::string& line : lines(out)) count += line.starts_with(name + " throws ") ? 1 : 0;
  return count;
}

TEST(TwoGuestsMatch, TwoHeadlessClientsPlayATwoPlayerMatchToTheResultsAndArePaidByPlace) {
  const fs::path dir = fs::temp_directory_path() / ("ludo-two-guests-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  server::test::ServerProcess server({});
  Client ann(dir / "ann", server.port(), "play-two-player-match");
  // Two searches at the very same moment would each find no room and make their own; bob comes
  // a moment later, well within ann's 5 s wait for a second player.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  Client bob(dir / "bob", server.port(), "play-two-player-match");
  ASSERT_EQ(ann.finish(), 0) << ann.out;
  ASSERT_EQ(bob.finish(), 0) << bob.out;

  const std::string annName = ann.playerName();
  const std::string bobName = bob.playerName();
  ASSERT_FALSE(annName.empty()) << ann.out;
  ASSERT_FALSE(bobName.empty()) << bob.out;
  for (const Client* c : {&ann, &bob}) {
    EXPECT_EQ(c->out.find(" bot\n"), std::string::npos) << "no bot took a seat: " << c->out;
    EXPECT_NE(c->out.find("results window:"), std::string::npos) << c->out;
    // Both players threw on their own, and each device saw the other's throws.
    EXPECT_GT(throwsBy(c->out, annName), 0) << c->out;
    EXPECT_GT(throwsBy(c->out, bobName), 0) << c->out;
  }

  // One match, told alike on both devices, down to the last move and the results.
  const auto annCourse = sharedCourse(ann.out);
  EXPECT_GT(annCourse.size(), 10u) << ann.out;
  EXPECT_EQ(annCourse, sharedCourse(bob.out)) << ann.out << "\n----\n" << bob.out;
  const auto standings = places(ann.out);
  ASSERT_EQ(standings.size(), 2u) << ann.out;
  EXPECT_EQ(standings, places(bob.out));
  EXPECT_TRUE((standings.at(1) == annName && standings.at(2) == bobName) ||
              (standings.at(1) == bobName && standings.at(2) == annName))
      << ann.out;

  // Each balance: the old one, less the fee, plus the prize of its place (nothing for second).
  std::map<std::string, int> after;
  for (const Client* c : {&ann, &bob}) {
    const std::string name = c->playerName();
    const auto coins = menuCoins(c->out);
    ASSERT_EQ(coins.size(), 2u) << c->out;
    const int prize = standings.at(1) == name ? kFirstPrize : 0;
    EXPECT_EQ(coins[1], coins[0] - kFee + prize) << c->out;
    EXPECT_NE(c->out.find(", prize " + std::to_string(prize) + ", coins now " + std::to_string(coins[1])),
              std::string::npos)
        << c->out;
    after[name] = coins[1];
  }

  // The server kept them: each guest signing in again on its device opens the menu with that balance.
  for (const auto& [device, name] : {std::pair{"ann", annName}, std::pair{"bob", bobName}}) {
    Client again(dir / device, server.port(), "sign-in-guest");
    ASSERT_EQ(again.finish(), 0) << again.out;
    EXPECT_EQ(again.playerName(), name) << again.out;
    const auto coins = menuCoins(again.out);
    ASSERT_EQ(coins.size(), 1u) << again.out;
    EXPECT_EQ(coins[0], after[name]) << again.out;
  }
  fs::remove_all(dir);
}

}  // namespace
