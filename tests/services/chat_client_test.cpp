// The chat client against the real chat core: connection, channel, own status, friends' statuses
// and private messages, all handed out by service().
#include <gtest/gtest.h>

#include "recorders.h"
#include "sim/sim_steps.h"

namespace services::test {
namespace {

// A phone whose chat client is serviced every frame, as the game does.
struct ChatPhone {
  // The members are initialised in the order they are declared, and that order matters: the
  // account comes from signing in on the phone, which the world must have created first. The world
  // owns the phone and has to outlive this object.
  ChatPhone(sim::SimWorld& world, const std::string& name, double latency)
      : world(world),
        phone(world.addPhone(name, latency)),
        account(sim::signInGuest(world, phone, "guest-" + name)) {
    phone.chat.addListener(heard);
  }
  // Runs the world, servicing the chat client each step.
  void run(double seconds) {
    // Servicing comes after the world's step, so whatever arrived during a frame is handed out in
    // that same frame. Half a second makes about 30 frames.
    for (double t = 0; t < seconds; t += 1.0 / 60) {
      world.run(1.0 / 60);
      phone.chat.service();
    }
  }
  void connect(Done& done) {
    phone.chat.connect(sim::kChatAppId, sim::kGameVersion, sim::authFor(account), done.ok(), done.err());
  }
  // Also serves to reconnect after a disconnect. The recorder is local, so the run that follows
  // must be long enough for the answer to arrive before this returns. The second run lets the
  // subscription and status reach the server.
  void connectOnline() {
    Done connected;
    connect(connected);
    run(0.5);
    EXPECT_TRUE(connected.succeeded) << connected.code();
    phone.chat.subscribe({"invitationsChannel"}, {}, {});
    phone.chat.setOnlineStatus(chat_status::Online, {}, {});
    run(0.5);
  }

  sim::SimWorld& world;
  sim::Phone& phone;
  sim::Account account;
  ChatRecorder heard;
};

// Advances the shared world once per frame and then services each client. Calling run on each
// phone in turn would move the time on for all of them while servicing just one. The list must not
// be empty, and its phones must belong to the same world.
void runAll(std::vector<ChatPhone*> phones, double seconds) {
  for (double t = 0; t < seconds; t += 1.0 / 60) {
    phones.front()->world.run(1.0 / 60);
    for (ChatPhone* p : phones) p->phone.chat.service();
  }
}

TEST(ChatClient, ConnectsSubscribesAndGoesOnline) {
  sim::SimWorld world;
  ChatPhone ann(world, "ann", 0.05);
  Done connected;
  ann.connect(connected);
  Outcome<std::vector<std::string>> subscribed;
  // Issued before the connection has been answered: the client must accept it and still report
  // Connected ahead of Subscribed.
  ann.phone.chat.subscribe({"invitationsChannel"}, subscribed.ok(), subscribed.err());
  ann.run(1.0);
  EXPECT_TRUE(connected.succeeded);
  ASSERT_TRUE(subscribed.succeeded());
  EXPECT_EQ(*subscribed.value, (std::vector<std::string>{"invitationsChannel"}));
  EXPECT_EQ(ann.heard.seen, (std::vector<std::string>{"Connected", "Subscribed:invitationsChannel"}));
  Done online;
  ann.phone.chat.setOnlineStatus(chat_status::Online, online.ok(), online.err());
  ann.run(0.5);
  EXPECT_TRUE(online.succeeded);
  // Asks the server itself, since the client's success callback alone would not show which status
  // was stored.
  EXPECT_EQ(world.server().chat().statusOf(ann.account.id), chat_status::Online);
}

TEST(ChatClient, NothingIsHandedOutBetweenServiceCalls) {
  sim::SimWorld world;
  ChatPhone ann(world, "ann", 0.0);
  Done connected;
  ann.connect(connected);
  // Runs the world directly rather than through ann.run, so the answer has time to arrive but no
  // service call hands it out. The single service call below must then deliver both the callback
  // and the listener's event.
  world.run(2.0);
  EXPECT_EQ(connected.calls, 0);
  EXPECT_TRUE(ann.heard.seen.empty());
  ann.phone.chat.service();
  EXPECT_EQ(connected.calls, 1);
  EXPECT_EQ(ann.heard.seen, (std::vector<std::string>{"Connected"}));
}

TEST(ChatClient, RefusedAuthenticationsAnswerWithTheirCode) {
  struct Case {
    const char* what;
    std::string appId;
    // Changes credentials that are otherwise good, so each row is refused for one reason only. The
    // last row leaves them alone and differs in its application id.
    std::function<void(CustomAuth&)> spoil;
    const char* code;
  };
  const std::vector<Case> cases = {
      {"forged token", sim::kChatAppId, [](CustomAuth& a) { a.token = "1.deadbeef"; }, "AUTH_FAILED"},
      {"username of another", sim::kChatAppId, [](CustomAuth& a) { a.username = "x"; }, "AUTH_FAILED"},
      {"rooms application id", sim::kRoomsAppId, [](CustomAuth&) {}, "WRONG_APP_ID"},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.what);
    sim::SimWorld world;
    ChatPhone ann(world, "ann", 0.02);
    CustomAuth auth = sim::authFor(ann.account);
    tc.spoil(auth);
    Done connected;
    ann.phone.chat.connect(tc.appId, sim::kGameVersion, auth, connected.ok(), connected.err());
    ann.run(1.0);
    EXPECT_EQ(connected.code(), tc.code);
    EXPECT_FALSE(ann.phone.chat.isConnected());
    // A refused connect is reported through its error callback alone; listeners hear neither
    // Connected nor Disconnected.
    EXPECT_TRUE(ann.heard.seen.empty());
  }
}

TEST(ChatClient, FriendsStatusesAreReportedOnRegistrationAndOnEveryChange) {
  sim::SimWorld world;
  ChatPhone ann(world, "ann", 0.03);
  ChatPhone bob(world, "bob", 0.09);
  ann.connectOnline();
  // Drops the events from Ann's own connection, so the exact comparison below sees just what the
  // friend registration brings.
  ann.heard.seen.clear();
  Done added;
  ann.phone.chat.addFriends({bob.account.id}, added.ok(), added.err());
  runAll({&ann, &bob}, 0.5);
  EXPECT_TRUE(added.succeeded);
  const std::string status = "Status:" + bob.account.id + ":";
  // Bob has an account but has not connected to chat yet, and registering him still yields one
  // report, with status 0.
  EXPECT_EQ(ann.heard.seen, (std::vector<std::string>{status + "0"}));

  bob.connectOnline();
  // Bob's connectOnline services only his own client, so Ann's hears of the change once hers is
  // serviced here.
  runAll({&ann, &bob}, 0.5);
  EXPECT_EQ(ann.heard.seen.back(), status + "2");

  bob.phone.chat.disconnect();
  runAll({&ann, &bob}, 0.5);
  EXPECT_EQ(ann.heard.seen.back(), status + "0");
  EXPECT_EQ(bob.heard.seen.back(), "Disconnected");

  ann.phone.chat.removeFriends({bob.account.id}, {}, {});
  runAll({&ann, &bob}, 0.5);
  // Taken after the removal has had time to reach the server, so that Bob coming online again must
  // add nothing.
  const std::size_t before = ann.heard.seen.size();
  bob.connectOnline();
  runAll({&ann, &bob}, 0.5);
  EXPECT_EQ(ann.heard.seen.size(), before);
}

TEST(ChatClient, PrivateMessagesCarryTheSenderTheServerKnows) {
  sim::SimWorld world;
  ChatPhone ann(world, "ann", 0.04);
  ChatPhone bob(world, "bob", 0.01);
  ann.connectOnline();
  bob.connectOnline();
  Outcome<bool> sent;
  const std::string invite = "INVITE_TO_PLAY_PRIVATE;Ann;10000;01234567";
  // The call names a receiver but no sender. The id Bob sees must therefore come from the
  // connection Ann authenticated.
  ann.phone.chat.sendPrivateMessage(bob.account.id, invite, sent.ok(), sent.err());
  runAll({&ann, &bob}, 1.0);
  ASSERT_TRUE(sent.succeeded());
  EXPECT_TRUE(*sent.value);
  EXPECT_EQ(bob.heard.seen.back(), "Message:" + ann.account.id + ":" + invite);

  Outcome<bool> toNobody;
  ann.phone.chat.sendPrivateMessage("0000000000000000", "hello", toNobody.ok(), toNobody.err());
  runAll({&ann, &bob}, 1.0);
  ASSERT_TRUE(toNobody.succeeded());
  // An unknown receiver is not an error: the call succeeds and its value says the message was not
  // delivered.
  EXPECT_FALSE(*toNobody.value);
}

TEST(ChatClient, ALostConnectionFailsPendingCallsAndIsReportedInService) {
  sim::SimWorld world;
  ChatPhone ann(world, "ann", 0.05);
  ann.connectOnline();
  ann.heard.seen.clear();
  Outcome<bool> pending;
  ann.phone.chat.sendPrivateMessage("0000000000000000", "x", pending.ok(), pending.err());
  // Dropped before the world runs again, so the message cannot have been answered yet and has to
  // be failed by the client.
  ann.phone.chatLink.dropConnection("link lost");
  // No servicing here, so both the failed call and the Disconnected event must wait for the
  // service call below.
  world.run(1.0);
  EXPECT_EQ(pending.calls, 0);
  ann.phone.chat.service();
  EXPECT_EQ(pending.calls, 1);
  EXPECT_EQ(pending.code(), "DISCONNECTED");
  EXPECT_EQ(ann.heard.seen, (std::vector<std::string>{"Disconnected"}));
  EXPECT_FALSE(ann.phone.chat.isConnected());
  // The game reconnects at once; the new connection works.
  ann.connectOnline();
  EXPECT_TRUE(ann.phone.chat.isConnected());
}

TEST(ChatClient, MalformedPushesAreIgnored) {
  sim::SimWorld world;
  ChatPhone ann(world, "ann", 0.02);
  ann.connectOnline();
  ann.heard.seen.clear();
  // In order: an empty user id, a status given as text, a message without a sender, cut-off JSON,
  // and JSON that is not an object.
  for (const char* frame : {R"({"ev":"StatusUpdate","body":{"userId":"","status":2}})",
                            R"({"ev":"StatusUpdate","body":{"userId":"u","status":"2"}})",
                            R"({"ev":"PrivateMessage","body":{"message":"no sender"}})", "{", "null"}) {
    ann.phone.chatLink.injectFrame(frame);
  }
  // A good push after the bad ones shows that the client still listens; it must be the only event
  // heard.
  ann.phone.chatLink.injectFrame(R"({"ev":"PrivateMessage","body":{"sender":"u1","message":"hi"}})");
  ann.run(1.0);
  EXPECT_EQ(ann.heard.seen, (std::vector<std::string>{"Message:u1:hi"}));
}

}  // namespace
}  // namespace services::test
