// The clients once more over real sockets: WebSocket for rooms and chat, HTTP for the backend,
// against a ludo-server process on a free loopback port.
#include <gtest/gtest.h>

#include "engine/log.h"
#include "recorders.h"
#include "server/loopback_support.h"
#include "services/backend_client.h"
#include "services/chat_client.h"
#include "services/http_transport.h"
#include "services/room_client.h"
#include "services/websocket_transport.h"
#include "support/test_device.h"

namespace services::test {
namespace {

// Signs phones in over HTTP, hands the resulting player id and token to the room and chat clients,
// and checks the answers and what the listeners hear. Requests answer through callbacks, so a test
// starts one, runs frames until its outcome has counted a call, and only then asserts. What the
// server pushes unasked arrives in the recorders instead. Where one phone waits for something the
// other causes, both phones are run.
constexpr const char* kRoomApp = "loopback-rooms-app";
constexpr const char* kChatApp = "loopback-chat-app";
constexpr const char* kVersion = "1.0_loopback";

// A phone on the wall clock with the real transports.
struct RealPhone {
  // Members are built in declaration order, which has to stay as it is: dir before the device
  // whose options take it, the device before the links, and the links before the clients built on
  // them.
  RealPhone(const std::string& name, unsigned short port)
      : dir(testing_support::TestDevice::freshDir(name)),
        device(std::make_unique<engine::Device>(options(name, dir))),
        backendLink(*device, "127.0.0.1", std::to_string(port)),
        roomsLink(*device, "127.0.0.1", std::to_string(port)),
        chatLink(*device, "127.0.0.1", std::to_string(port)),
        backend(*device, backendLink),
        rooms(*device, roomsLink, RoomSettings{kRoomApp, "eu", port}),
        chat(*device, chatLink) {
    // The recorders are declared after the clients, so they can be registered only here in the
    // body, once they exist.
    rooms.addListener(heard);
    chat.addListener(chatHeard);
  }
  ~RealPhone() {
    std::error_code ec;
    // The error_code overload reports a failed removal through ec; the throwing one could let an
    // exception out of a destructor.
    std::filesystem::remove_all(dir, ec);
  }
  static engine::Device::Options options(const std::string& name, const std::filesystem::path& dir) {
    engine::Device::Options o;
    o.name = name;
    o.dataDir = dir;
    o.realTime = true;
    return o;
  }

  std::filesystem::path dir;
  std::unique_ptr<engine::Device> device;
  HttpTransport backendLink;
  WebSocketTransport roomsLink;
  WebSocketTransport chatLink;
  BackendClient backend;
  RoomClient rooms;
  ChatClient chat;
  RoomRecorder heard;
  ChatRecorder chatHeard;
  std::string id;
  std::string token;
};

// Runs the phones' frames on the wall clock until pred holds, for at most ten seconds.
bool runUntil(std::vector<RealPhone*> phones, const std::function<bool()>& pred) {
  // The bound counts rounds, not elapsed time: 1000 rounds of 0.005 s come to 5 s of frames for
  // one phone and 10 s for two.
  for (int i = 0; i < 1000 && !pred(); ++i) {
    for (RealPhone* p : phones) {
      p->device->runFor(0.005);
      // The chat client is serviced by hand after each slice of frames; the other clients get no
      // such call here.
      p->chat.service();
    }
  }
  // Asked once more because the loop can end on its count, and the last round may have made the
  // condition true.
  return pred();
}

// Leaves id and token on the phone for the later connects. They are set only after both requests
// succeed, so a failed assertion leaves them empty.
void signIn(RealPhone& p, const std::string& customId) {
  Outcome<SignInResult> signedIn;
  p.backend.loginWithCustomId(customId, signedIn.ok(), signedIn.err());
  ASSERT_TRUE(runUntil({&p}, [&] { return signedIn.calls > 0; }));
  ASSERT_TRUE(signedIn.succeeded()) << signedIn.code() << " "
                                    << (signedIn.error ? signedIn.error->message : "");
  Outcome<RoomServiceToken> token;
  // The token is requested for the room app, and the chat test presents this same one to the chat
  // app.
  p.backend.getRoomServiceToken(kRoomApp, token.ok(), token.err());
  ASSERT_TRUE(runUntil({&p}, [&] { return token.calls > 0; }));
  ASSERT_TRUE(token.succeeded()) << token.code();
  p.id = signedIn.value->playerId;
  p.token = token.value->token;
}

class ClientsLoopback : public ::testing::Test {
 protected:
  ClientsLoopback()
      : server_({"--room-app-id", kRoomApp, "--chat-app-id", kChatApp}),
        ann_("ann", server_.port()),
        bob_("bob", server_.port()) {}

  void connectRooms(RealPhone& p) {
    Done connected, lobby;
    p.rooms.connect({p.id, p.id, p.token}, kVersion, p.id, connected.ok(), connected.err());
    // Sent without waiting for the connect to answer. Waiting for the lobby reply is then enough
    // for both, as the connect must have been answered by that time.
    p.rooms.joinLobby(lobby.ok(), lobby.err());
    ASSERT_TRUE(runUntil({&p}, [&] { return lobby.calls > 0; }));
    ASSERT_TRUE(connected.succeeded) << connected.code();
    // The joined-lobby report is a push of its own; it may reach the main
    // thread a frame after the reply.
    ASSERT_TRUE(runUntil({&p}, [&] { return p.rooms.inLobby(); }));
  }

  // Declared before the phones because they need its port, and therefore also destroyed after
  // them.
  server::test::ServerProcess server_;
  RealPhone ann_;
  RealPhone bob_;
};

TEST_F(ClientsLoopback, BackendOverHttpSignsInKeepsDataAndKeepsSecretsOutOfTheLog) {
  signIn(ann_, "loopback-guest-ann");
  signIn(bob_, "loopback-guest-bob");
  Done written;
  ann_.backend.updateUserData({{"PlayerName", "Ann"}}, written.ok(), written.err());
  ASSERT_TRUE(runUntil({&ann_}, [&] { return written.calls > 0; }));
  EXPECT_TRUE(written.succeeded) << written.code();
  Outcome<UserData> read;
  // Bob reads by Ann's player id, so the value has to have travelled through the server and cannot
  // come from the writer's own client.
  bob_.backend.getUserData(ann_.id, read.ok(), read.err());
  ASSERT_TRUE(runUntil({&bob_}, [&] { return read.calls > 0; }));
  ASSERT_TRUE(read.succeeded()) << read.code();
  EXPECT_EQ(read.value->at("PlayerName"), "Ann");
  EXPECT_FALSE(ann_.device->log().contains("loopback-guest-ann"));
}

TEST_F(ClientsLoopback, RoomsAndEventsOverWebSocket) {
  signIn(ann_, "loopback-guest-ann");
  signIn(bob_, "loopback-guest-bob");
  connectRooms(ann_);
  connectRooms(bob_);
  Outcome<RoomInfo> created, joined;
  RoomOptions options;
  options.maxPlayers = 2;
  // The room carries m as a property and also names it in lobbyProps; Bob's random join asks for
  // the same pair.
  options.props = {{"m", std::string("ClassicTwoPlayer500")}};
  options.lobbyProps = {"m"};
  ann_.rooms.createRoom("", options, created.ok(), created.err());
  ASSERT_TRUE(runUntil({&ann_}, [&] { return created.calls > 0; }));
  ASSERT_TRUE(created.succeeded()) << created.code();
  bob_.rooms.joinRandomRoom({{"m", std::string("ClassicTwoPlayer500")}}, 0, joined.ok(), joined.err());
  // Bob's reply and Ann's notice travel over separate connections in no fixed order, so both are
  // awaited. Ann raises events only once she has seen Bob enter.
  ASSERT_TRUE(runUntil({&ann_, &bob_},
                       [&] { return joined.calls > 0 && ann_.heard.saw("PlayerEntered:" + bob_.id); }));
  ASSERT_TRUE(joined.succeeded()) << joined.code();
  EXPECT_EQ(joined.value->name, created.value->name);

  ann_.rooms.raiseEvent(180, std::string("0;12;3"), {}, {});
  ann_.rooms.raiseEvent(179, std::int32_t{1}, {}, {});
  ASSERT_TRUE(runUntil({&ann_, &bob_}, [&] { return bob_.heard.events.size() == 2; }));
  const int annActor = ann_.rooms.localPlayer()->actor;
  // The comparison covers order, payload type and sender: 180 with a string first, then 179 with a
  // 32-bit integer, both from Ann's actor number.
  EXPECT_EQ(bob_.heard.events, (std::vector<ReceivedEvent>{{180, std::string("0;12;3"), annActor},
                                                           {179, std::int32_t{1}, annActor}}));
  // With default options the sender does not hear her own events.
  EXPECT_TRUE(ann_.heard.events.empty());
}

TEST_F(ClientsLoopback, ChatPresenceAndMessagesOverWebSocket) {
  signIn(ann_, "loopback-guest-ann");
  signIn(bob_, "loopback-guest-bob");
  for (RealPhone* p : {&ann_, &bob_}) {
    Done connected;
    p->chat.connect(kChatApp, kVersion, {p->id, p->id, p->token}, connected.ok(), connected.err());
    ASSERT_TRUE(runUntil({p}, [&] { return connected.calls > 0; }));
    ASSERT_TRUE(connected.succeeded) << connected.code();
  }
  ann_.chat.addFriends({bob_.id}, {}, {});
  // Ann's recorder must hold an entry before the next wait, which calls back() on it.
  ASSERT_TRUE(runUntil({&ann_}, [&] { return !ann_.chatHeard.seen.empty(); }));
  bob_.chat.setOnlineStatus(chat_status::Online, {}, {});
  // The recorder writes the status as a number, and Online is expected as 2.
  const std::string online = "Status:" + bob_.id + ":2";
  ASSERT_TRUE(runUntil({&ann_, &bob_}, [&] { return ann_.chatHeard.seen.back() == online; }));
  ann_.chat.sendPrivateMessage(bob_.id, "INVITE_TO_PLAY_PRIVATE;Ann;500;00000001", {}, {});
  const std::string message = "Message:" + ann_.id + ":INVITE_TO_PLAY_PRIVATE;Ann;500;00000001";
  EXPECT_TRUE(runUntil({&ann_, &bob_}, [&] { return bob_.chatHeard.seen.back() == message; }));
}

TEST_F(ClientsLoopback, AStoppedServerFailsPendingCallsAndIsReported) {
  signIn(ann_, "loopback-guest-ann");
  connectRooms(ann_);
  EXPECT_EQ(server_.terminate(), 0);
  Done pending;
  // Asked before any further frame has run, so the call is still open when the client learns of
  // the loss.
  ann_.rooms.setBackgroundTimeout(300, pending.ok(), pending.err());
  ASSERT_TRUE(runUntil({&ann_}, [&] { return !ann_.rooms.isConnected(); }));
  // Exactly one answer must have come by the time the client counts as disconnected: neither a
  // dropped callback nor a second one.
  EXPECT_EQ(pending.calls, 1);
  EXPECT_TRUE(ann_.heard.seen.back().starts_with("Disconnected:"));
  Outcome<UserData> read;
  ann_.backend.getUserData(ann_.id, read.ok(), read.err());
  ASSERT_TRUE(runUntil({&ann_}, [&] { return read.calls > 0; }));
  // The HTTP client reports the unreachable server under its own code, although its link is
  // separate from the room socket.
  EXPECT_EQ(read.code(), "DISCONNECTED");
}

}  // namespace
}  // namespace services::test
