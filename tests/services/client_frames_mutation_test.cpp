// Seeded mutations of every kind of server frame, fed to the clients in a room: whatever arrives,
// no crash, no second answer to a call, and the clients keep working.
#include <gtest/gtest.h>

#include <random>

#include "protocol/envelope.h"
#include "recorders.h"
#include "scripted_transport.h"
#include "services/backend_client.h"
#include "services/chat_client.h"
#include "services/room_client.h"
#include "support/test_device.h"

namespace services::test {
namespace {

// Feeds damaged server frames to a room, a chat and a backend client over scripted transports,
// checking that none crashes or answers a call twice. Each round builds fresh clients, puts the
// room client into a room with intact replies and leaves backend reads waiting. It then sends one
// mutated frame to each client per step, 40 rounds of 60 steps making 7200 frames. One generator
// with a fixed seed runs through all the rounds, so a failure repeats, but a later round can be
// reached only by running those before it.
constexpr std::uint64_t kSeed = 20240611;
constexpr int kRounds = 40;
constexpr int kFramesPerRound = 60;

// The first frame must stay first and keep its number 3: the test also sends it unchanged as the
// answer to createRoom, the third request after connect and joinLobby.
const std::vector<std::string> kRoomFrames = {
    R"({"re":3,"ok":true,"body":{"room":{"name":"r","maxPlayers":4,"isOpen":true,"isVisible":true,"props":{"m":"ClassicTwoPlayer500","fp":1},"lobbyProps":["m"]},"actor":1,"master":1,"players":[{"actor":1,"userId":"a","nickname":"a"}]}})",
    R"({"ev":"PlayerEntered","body":{"player":{"actor":2,"userId":"b","nickname":"b"}}})",
    R"({"ev":"PlayerLeft","body":{"actor":2,"userId":"b"}})",
    R"({"ev":"MasterClientSwitched","body":{"actor":2}})",
    R"({"ev":"RoomPropertiesChanged","body":{"props":{"bt":"1;2","x":null,"n":-5,"t":true}}})",
    R"({"ev":"RoomFlagsChanged","body":{"isOpen":false,"isVisible":false}})",
    R"({"ev":"Event","body":{"code":180,"sender":2,"content":"0;1;2"}})",
    R"({"ev":"Event","body":{"code":179,"sender":2,"content":-2147483648}})",
    R"({"ev":"RoomListChanged","body":{"updated":[{"name":"q","playerCount":1,"maxPlayers":2,"props":{"m":"x"}}],"removed":["r"]}})",
    R"({"ev":"JoinedLobby","body":{}})",
    R"({"ev":"LeftLobby","body":{}})",
    R"({"ev":"ConnectedToMaster","body":{}})",
    R"({"re":4,"ok":false,"error":{"code":"ROOM_FULL","message":"Game full"}})",
};
const std::vector<std::string> kChatFrames = {
    R"({"re":2,"ok":true,"body":{"channels":["invitationsChannel"]}})",
    R"({"ev":"StatusUpdate","body":{"userId":"b","status":2,"message":"m"}})",
    R"({"ev":"PrivateMessage","body":{"sender":"b","message":"INVITE_TO_PLAY_PRIVATE;B;500;1"}})",
    R"({"re":3,"ok":true,"body":{"delivered":true}})",
};
// The numbers 1 to 5 match the five getUserData calls the test leaves open. Only the second frame
// has the shape of user data, so the others answer a read with the body of a different call even
// before they are mutated.
const std::vector<std::string> kBackendFrames = {
    R"({"re":1,"ok":true,"body":{"playerId":"a","sessionTicket":"t0123456789","newlyCreated":true}})",
    R"({"re":2,"ok":true,"body":{"playerId":"a","data":{"PlayerName":"Ann","coinsLeaderboard":"5"}}})",
    R"({"re":3,"ok":true,"body":{"friends":[{"playerId":"b","displayName":"b"},{"playerId":"c"}]}})",
    R"({"re":4,"ok":true,"body":{"leaderboard":[{"playerId":"b","displayName":"b","position":0,"statValue":9}]}})",
    R"({"re":5,"ok":true,"body":{"playerId":"a","token":"123.abc","expiresAt":123}})",
};

// One random change: a byte replaced, a span cut or doubled, a value swapped for one of another type.
std::string mutate(std::string frame, std::mt19937_64& random) {
  // Picked to strain number and text handling: 1e400 is beyond a double, 9223372036854775808 is
  // one more than the largest signed 64-bit integer, and the escaped string holds a zero
  // character.
  static const std::vector<std::string> values = {"null",        "-1",
                                                  "1e400",       "\"\"",
                                                  "[]",          "{}",
                                                  "true",        "9223372036854775808",
                                                  "\"\\u0000\"", "[[[[[[[[[[[[[[[[[[1]]]]]]]]]]]]]]]]]"};
  // Gives an index from 0 to n - 1, or 0 when n is 0, where the max avoids a division by zero.
  auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % std::max<std::size_t>(n, 1)); };
  switch (random() % 5) {
    case 0:
      if (!frame.empty()) frame[pick(frame.size())] = static_cast<char>(random() % 256);
      break;
    case 1:
      // Cuts 0 to 15 bytes; erase stops at the end of the frame by itself.
      frame.erase(pick(frame.size()), pick(16));
      break;
    case 2: {
      const std::size_t at = pick(frame.size());
      // The substring is copied before the insert, so the span ends up twice in a row: abcdef with
      // position 2 and length 3 becomes abcdecdef.
      frame.insert(at, frame.substr(at, pick(24)));
      break;
    }
    case 3: {
      const std::size_t colon = frame.find(':', pick(frame.size()));
      if (colon == std::string::npos) break;
      // The value is taken to end at the next comma or closing bracket, so "actor":2, can become
      // "actor":null,. When the value is itself an object, only its head is replaced and the
      // brackets no longer match, which is a useful kind of damage too.
      const std::size_t end = frame.find_first_of(",}]", colon + 1);
      frame.replace(colon + 1, (end == std::string::npos ? frame.size() : end) - colon - 1,
                    values[pick(values.size())]);
      break;
    }
    default:
      break;  // the frame as it is: a duplicate
  }
  return frame;
}

TEST(ClientFramesMutation, TheClientsSurviveEveryMutatedFrame) {
  std::mt19937_64 random(kSeed);
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("seed " + std::to_string(kSeed) + " round " + std::to_string(round));
    testing_support::TestDevice device;
    ScriptedTransport roomsFar(*device), chatFar(*device), backendFar(*device);
    RoomClient rooms(*device, roomsFar);
    ChatClient chat(*device, chatFar);
    BackendClient backend(*device, backendFar);
    RoomRecorder heard;
    rooms.addListener(heard);

    Done connected;
    rooms.connect({"a", "a", "room-token-a"}, "1.0", "a", connected.ok(), connected.err());
    roomsFar.reply(R"({"re":1,"ok":true,"body":{"userId":"a","nickname":"a"}})");
    // Takes request number 2, so that createRoom below becomes number 3, as its scripted reply
    // expects.
    rooms.joinLobby({}, {});
    Outcome<RoomInfo> created;
    rooms.createRoom("r", {}, created.ok(), created.err());
    roomsFar.reply(kRoomFrames[0]);
    chat.connect("chat", "1.0", {"a", "a", "room-token-a"}, {}, {});
    chat.subscribe({"invitationsChannel"}, {}, {});
    // Sized once and not grown afterwards, because the callbacks handed out below write back into
    // these elements.
    std::vector<Outcome<UserData>> reads(5);
    for (auto& r : reads) backend.getUserData("a", r.ok(), r.err());

    device->runFor(1.0 / 60);
    // Makes sure the round starts inside a room; otherwise the mutated room events would not meet
    // the state they are meant to disturb.
    ASSERT_NE(rooms.currentRoom(), nullptr);
    for (int k = 0; k < kFramesPerRound; ++k) {
      roomsFar.reply(mutate(kRoomFrames[random() % kRoomFrames.size()], random));
      chatFar.reply(mutate(kChatFrames[random() % kChatFrames.size()], random));
      backendFar.reply(mutate(kBackendFrames[random() % kBackendFrames.size()], random));
      device->runFor(1.0 / 60);
      // The chat client hands out what it received only when serviced, so without this its
      // callbacks would not run.
      chat.service();
    }
    EXPECT_LE(connected.calls, 1);
    EXPECT_LE(created.calls, 1);
    // At most one rather than exactly one: a read whose answer was mangled may stay open, but
    // repeated frames must not answer it twice.
    for (const auto& r : reads) EXPECT_LE(r.calls, 1);
    // A mutated frame may have taken the client out of its room, so having none is accepted. If it
    // is still in one, replaced values such as -1 must not have entered the player list as actor
    // numbers.
    if (rooms.currentRoom() != nullptr) {
      const RoomInfo& room = *rooms.currentRoom();
      for (const PlayerInfo& p : room.players) EXPECT_GT(p.actor, 0);
    }
  }
}

}  // namespace
}  // namespace services::test
