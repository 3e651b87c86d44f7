// The chat and presence service: authentication, channels, own status, private messages with a
// server-set sender, and friends' status on registration and on every change.
#include "rooms_test_support.h"

namespace server::test {
namespace {

// The body expected in a StatusUpdate without a message. Pushes are compared as whole objects, so
// an unexpected message field would fail the test. Status 0 is what watchers see for a user who is
// offline.
json::object status(const char* user, int s) { return {{"userId", user}, {"status", s}}; }

TEST(ChatCore, AuthenticationChecksTheTokenAndTheChatAppId) {
  struct Case {
    const char* what;
    const char* key;
    json::value value;
    const char* code;
  };
  // Each case spoils one field of an otherwise valid body for alice; a null value means the field
  // is left out.
  const Case cases[] = {
      {"rooms app id is not the chat's", "appId", kAppId, "WRONG_APP_ID"},
      {"forged token", "Token", "good:bob", "AUTH_FAILED"},
      {"other username", "username", "bob", "AUTH_FAILED"},
      {"missing token", "Token", nullptr, "BAD_BODY"},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.what);
    // A new harness for each case keeps one refused attempt from affecting the next.
    ChatHarness h;
    TestClient& c = h.connect();
    json::object body = h.authBody("alice");
    if (tc.value.is_null()) {
      body.erase(tc.key);
    } else {
      body[tc.key] = tc.value;
    }
    EXPECT_EQ(h.call(c, "Authenticate", body).code, tc.code);
    // After the refusal the connection stays open to calls but without an identity, so it can set
    // no status and alice remains offline.
    EXPECT_EQ(h.call(c, "SetStatus", {{"status", 2}}).code, "NOT_AUTHENTICATED");
    EXPECT_EQ(h.core().statusOf("alice"), 0);
  }
}

TEST(ChatCore, SubscribeAnswersWithTheChannels) {
  ChatHarness h;
  TestClient& a = h.signIn("alice");
  const protocol::Reply r = h.call(a, "Subscribe", {{"channels", {"invitationsChannel"}}});
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.body.at("channels"), (json::array{"invitationsChannel"}));
  // With invitationsChannel and the first 20 the connection holds 21 channels. The second 20 would
  // make 41 and are refused. Sending the first 20 again passes because they are already held and
  // add nothing to the count.
  json::array first, second;
  for (int i = 0; i < 20; ++i) first.emplace_back("a" + std::to_string(i));
  for (int i = 0; i < 20; ++i) second.emplace_back("b" + std::to_string(i));
  EXPECT_TRUE(h.call(a, "Subscribe", {{"channels", first}}).ok);
  EXPECT_EQ(h.call(a, "Subscribe", {{"channels", second}}).code, "LIMIT_EXCEEDED");
  EXPECT_TRUE(h.call(a, "Subscribe", {{"channels", first}}).ok);  // already subscribed
  EXPECT_TRUE(h.call(a, "Unsubscribe", {{"channels", {"invitationsChannel"}}}).ok);
}

TEST(ChatCore, FriendsStatusIsReportedOnRegistrationAndOnEveryChange) {
  ChatHarness h;
  TestClient& a = h.signIn("alice");
  TestClient& b = h.signIn("bob");
  h.call(b, "SetStatus", {{"status", 2}});
  // Bob set his status before alice added him, so she gets his current one at once. Naming him
  // twice gives one push, and carol, who is not signed in, is reported with 0.
  ASSERT_TRUE(h.call(a, "AddFriends", {{"userIds", {"bob", "carol", "bob"}}}).ok);
  EXPECT_EQ(a.peer.pushes("StatusUpdate"), (std::vector<json::object>{status("bob", 2), status("carol", 0)}));

  // Drops the pushes from registration, so what follows holds changes only. Carol's sign-in sends
  // none by itself: her first push is the 2 she sets, and her disconnect ends it with 0.
  a.peer.frames.clear();
  TestClient& c = h.signIn("carol");
  h.call(c, "SetStatus", {{"status", 2}});
  h.call(b, "SetStatus", {{"status", 5}, {"message", "playing"}});
  h.disconnect(c);
  const json::object away{{"userId", "bob"}, {"status", 5}, {"message", "playing"}};
  EXPECT_EQ(a.peer.pushes("StatusUpdate"),
            (std::vector<json::object>{status("carol", 2), away, status("carol", 0)}));
}

TEST(ChatCore, RemovedFriendsAreNoLongerReported) {
  ChatHarness h;
  TestClient& a = h.signIn("alice");
  TestClient& b = h.signIn("bob");
  h.call(a, "AddFriends", {{"userIds", {"bob"}}});
  // The list also names a user who was never a friend, which must not keep bob from being removed.
  h.call(a, "RemoveFriends", {{"userIds", {"bob", "nobody"}}});
  // Clears the replies and the status sent when bob was added; a frame that arrives after this
  // could only be about his change.
  a.peer.frames.clear();
  h.call(b, "SetStatus", {{"status", 2}});
  EXPECT_TRUE(a.peer.frames.empty());
}

TEST(ChatCore, FriendListHasALimit) {
  ChatHarness h;
  TestClient& a = h.signIn("alice");
  // Four batches of 256 give the distinct ids u0 to u1023, which fill the list to 1024. One more
  // new id is refused, while u0 is accepted again because it takes no further place.
  for (int batch = 0; batch < 4; ++batch) {
    json::array ids;
    for (int i = 0; i < 256; ++i) ids.emplace_back("u" + std::to_string(batch * 256 + i));
    ASSERT_TRUE(h.call(a, "AddFriends", {{"userIds", ids}}).ok);
  }
  EXPECT_EQ(h.call(a, "AddFriends", {{"userIds", {"one-too-many"}}}).code, "LIMIT_EXCEEDED");
  EXPECT_TRUE(h.call(a, "AddFriends", {{"userIds", {"u0"}}}).ok);  // already a friend
}

TEST(ChatCore, PrivateMessagesCarryTheServerSetSender) {
  ChatHarness h;
  TestClient& a = h.signIn("alice");
  TestClient& b = h.signIn("bob");
  const protocol::Reply r = h.call(
      a, "SendPrivateMessage", {{"to", "bob"}, {"message", "INVITE_TO_PLAY_PRIVATE;Alice;10000;01234567"}});
  ASSERT_TRUE(r.ok);
  // The reply tells the sender whether the message reached a connection. For a user who is not
  // online, the last call gets false and not an error code.
  EXPECT_EQ(r.body.at("delivered"), true);
  EXPECT_EQ(b.peer.pushes("PrivateMessage"),
            (std::vector<json::object>{
                {{"sender", "alice"}, {"message", "INVITE_TO_PLAY_PRIVATE;Alice;10000;01234567"}}}));
  EXPECT_TRUE(a.peer.pushes("PrivateMessage").empty());
  // A body that names its own sender is refused outright, not delivered with the field ignored.
  EXPECT_EQ(h.call(a, "SendPrivateMessage", {{"to", "bob"}, {"message", "x"}, {"sender", "carol"}}).code,
            "BAD_BODY");
  EXPECT_EQ(h.call(a, "SendPrivateMessage", {{"to", "nobody"}, {"message", "x"}}).body.at("delivered"),
            false);
}

TEST(ChatCore, ANewConnectionReplacesTheOlderOne) {
  ChatHarness h;
  TestClient& watcher = h.signIn("watcher");
  TestClient& first = h.signIn("alice");
  h.call(first, "SetStatus", {{"status", 2}});
  h.call(watcher, "AddFriends", {{"userIds", {"alice"}}});
  watcher.peer.frames.clear();
  // The older connection is closed with a reason. The watcher gets a single 0, because the status
  // 2 belonged to that connection and the new one starts without it.
  TestClient& second = h.signIn("alice");
  EXPECT_EQ(first.peer.closedWith, "signed in elsewhere");
  EXPECT_EQ(watcher.peer.pushes("StatusUpdate"), std::vector<json::object>{status("alice", 0)});
  // Messages to alice must now go to the new connection only.
  h.call(watcher, "SendPrivateMessage", {{"to", "alice"}, {"message", "hi"}});
  EXPECT_TRUE(first.peer.pushes("PrivateMessage").empty());
  EXPECT_EQ(second.peer.pushes("PrivateMessage").size(), 1u);
  // The old connection going away later does not take the new one offline.
  h.call(second, "SetStatus", {{"status", 2}});
  h.disconnect(first);
  EXPECT_EQ(h.core().statusOf("alice"), 2);
}

TEST(ChatCore, BadRequestsAreAnsweredAndLoggedOnce) {
  struct Case {
    const char* what;
    std::string frame;
    const char* code;
  };
  const std::vector<Case> cases = {
      {"status out of range", R"({"op":"SetStatus","id":1,"body":{"status":300}})", "BAD_BODY"},
      {"friends not a list", R"({"op":"AddFriends","id":1,"body":{"userIds":"bob"}})", "BAD_BODY"},
      {"empty friend id", R"({"op":"AddFriends","id":1,"body":{"userIds":[""]}})", "BAD_BODY"},
      {"room op on chat", R"({"op":"JoinLobby","id":1})", "UNKNOWN_OP"},
      {"message too long",
       R"({"op":"SendPrivateMessage","id":1,"body":{"to":"bob","message":")" + std::string(5000, 'x') +
           "\"}}",
       "BAD_BODY"},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.what);
    // The log count below has to start from nothing, so cases cannot share a harness.
    ChatHarness h;
    TestClient& a = h.signIn("alice");
    // Sends the text as it stands, so the server has to parse the frame and check the field types
    // itself.
    h.sendRaw(a, tc.frame);
    ASSERT_EQ(a.peer.replies().size(), 1u);
    EXPECT_EQ(a.peer.replies()[0].code, tc.code);
    // Exactly one: a refusal must neither go unlogged nor be logged twice.
    EXPECT_EQ(h.log().count("refused"), 1u);
  }
}

}  // namespace
}  // namespace server::test
