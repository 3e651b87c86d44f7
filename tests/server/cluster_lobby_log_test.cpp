// A lobby list read off the server's loop, brought up to the announcements the node heard after the
// moment the list reflects.
#include <gtest/gtest.h>

#include <boost/json/serialize.hpp>
#include <string>
#include <vector>

#include "server/cluster/lobby_log.h"

namespace server_test {
namespace {

using server::DirectoryListing;
using server::DirectoryRoom;
using server::LobbyAnnouncement;
using server::LobbyLog;

DirectoryRoom logRoom(const std::string& name, int players) {
  DirectoryRoom r;
  r.name = name;
  r.players = players;
  r.maxPlayers = 4;
  return r;
}

LobbyAnnouncement announced(std::uint64_t seq, const std::string& name, int players, const std::string& version = "v") {
  return {version, seq, false, logRoom(name, players)};
}

LobbyAnnouncement gone(std::uint64_t seq, const std::string& name) { return {"v", seq, true, logRoom(name, 0)}; }

// Joins the entries in the order returned, as "B(3) C(1) ", so one comparison covers names, player
// counts and order.
std::string shown(const std::vector<boost::json::object>& entries) {
  std::string text;
  for (const auto& e : entries) {
    text += std::string(e.at("name").as_string()) + "(" + std::to_string(e.at("playerCount").as_int64()) + ") ";
  }
  return text;
}

TEST(LobbyLogTest, AListIsBroughtUpToTheAnnouncementsHeardAfterIt) {
  LobbyLog log;
  for (const LobbyAnnouncement& a : {announced(4, "B", 1), announced(5, "A", 1), gone(6, "A"), announced(7, "C", 1),
                                     announced(8, "B", 3), announced(9, "D", 1, "other-version")}) {
    log.heard(a);
  }
  // The list reflects number 5, so announcements 4 and 5 are already in it and must not be applied
  // again. After it, 6 removes A, 7 adds C and 8 raises B from 2 to 3, while 9 belongs to another
  // version.
  const DirectoryListing listing{5, {logRoom("A", 1), logRoom("B", 2)}};
  EXPECT_EQ(shown(log.upToDate("v", listing)), "B(3) C(1) ");
  // At number 8 nothing newer is left for this version, so the list comes back unchanged.
  EXPECT_EQ(shown(log.upToDate("v", {8, {logRoom("B", 3), logRoom("C", 1)}})), "B(3) C(1) ");
  EXPECT_EQ(shown(log.upToDate("other-version", {0, {}})), "D(1) ");
}

TEST(LobbyLogTest, OnlyTheLatestAnnouncementsAreKept) {
  LobbyLog log(2);
  // With room for two, the third announcement pushes out the first, so even a list from number 0
  // cannot learn of R1.
  for (std::uint64_t seq = 1; seq <= 3; ++seq) log.heard(announced(seq, "R" + std::to_string(seq), 1));
  EXPECT_EQ(shown(log.upToDate("v", {0, {}})), "R2(1) R3(1) ");
}

}  // namespace
}  // namespace server_test
