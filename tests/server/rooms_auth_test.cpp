// Connecting to the room service: custom authentication against the backend's token, the
// application id, and the arrival at the master server.
#include "rooms_test_support.h"

namespace server::test {
namespace {

// One edit applied to an otherwise valid Authenticate body, with the error code it must lead to.
// An empty code marks a case that must succeed.
struct AuthCase {
  const char* name;
  // A plain function pointer is enough because the lambdas in the table capture nothing.
  void (*edit)(json::object& body);
  const char* code;
};

const AuthCase kAuthCases[] = {
    {"valid", [](json::object&) {}, ""},
    {"other application id", [](json::object& b) { b["appId"] = "someone-else"; }, "WRONG_APP_ID"},
    {"forged token", [](json::object& b) { b["Token"] = "good:mallory"; }, "AUTH_FAILED"},
    {"expired token", [](json::object& b) { b["Token"] = "expired:alice"; }, "AUTH_FAILED"},
    {"missing token", [](json::object& b) { b.erase("Token"); }, "BAD_BODY"},
    {"empty token", [](json::object& b) { b["Token"] = ""; }, "BAD_BODY"},
    {"token of wrong type", [](json::object& b) { b["Token"] = 12; }, "BAD_BODY"},
    {"username of another user", [](json::object& b) { b["username"] = "mallory"; }, "AUTH_FAILED"},
    {"claimed user id of another user",
     [](json::object& b) {
       // Both names change together, so they agree with each other and the refusal cannot come
       // from a mismatch between the two.
       b["userId"] = "mallory";
       b["username"] = "mallory";
     },
     "AUTH_FAILED"},
    {"missing game version", [](json::object& b) { b.erase("gameVersion"); }, "BAD_BODY"},
    {"unknown field", [](json::object& b) { b["admin"] = true; }, "BAD_BODY"},
};

TEST(RoomsAuth, TokenAppIdAndUserAreChecked) {
  for (const AuthCase& tc : kAuthCases) {
    SCOPED_TRACE(tc.name);
    // A new harness for each case keeps the log counts and the connection's state from carrying
    // over to the next one.
    RoomsHarness h;
    TestClient& c = h.connect();
    json::object body = h.authBody("alice");
    tc.edit(body);
    const protocol::Reply r = h.call(c, "Authenticate", body);
    if (std::string(tc.code).empty()) {
      EXPECT_TRUE(r.ok) << r.message;
      EXPECT_EQ(r.body.at("userId"), "alice");
      // The push must come after the reply, and nothing else may arrive.
      EXPECT_EQ(c.peer.kinds(), (std::vector<std::string>{"reply", "ConnectedToMaster"}));
      continue;
    }
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.code, tc.code) << r.message;
    // Counted before the JoinLobby below, which is refused as well and must not affect this
    // number.
    EXPECT_EQ(h.log().count("refused"), 1u);
    // Still not signed in: nothing else is allowed.
    EXPECT_EQ(h.call(c, "JoinLobby").code, "NOT_AUTHENTICATED");
    EXPECT_TRUE(c.peer.pushes("ConnectedToMaster").empty());
  }
}

TEST(RoomsAuth, TheTokenNeverReachesTheLog) {
  RoomsHarness h;
  TestClient& c = h.connect();
  json::object body = h.authBody("alice");
  // The expired prefix makes authentication fail, so the refusal path is the one exercised. The
  // suffix is a marker that can be searched for in the log.
  body["Token"] = "expired:alice-secret-part";
  h.call(c, "Authenticate", body);
  for (const std::string& line : h.log().lines())
    EXPECT_EQ(line.find("secret-part"), std::string::npos) << line;
}

TEST(RoomsAuth, EveryOperationNeedsAuthenticationFirst) {
  const char* ops[] = {"JoinLobby", "LeaveLobby",   "JoinRandomRoom", "CreateRoom",
                       "LeaveRoom", "SetRoomFlags", "SetBackground",  "SetBackgroundTimeout"};
  RoomsHarness h;
  TestClient& c = h.connect();
  for (const char* op : ops) {
    SCOPED_TRACE(op);
    json::object body;
    // These two operations get a well-formed body, so that the answer depends on the missing
    // sign-in and not on missing fields.
    if (std::string(op) == "SetBackground") body = {{"background", true}};
    if (std::string(op) == "SetBackgroundTimeout") body = {{"seconds", 1}};
    EXPECT_EQ(h.call(c, op, body).code, "NOT_AUTHENTICATED");
  }
  EXPECT_EQ(h.call(c, "JoinRoom", {{"name", "x"}}).code, "NOT_AUTHENTICATED");
  EXPECT_EQ(h.call(c, "RaiseEvent", {{"code", 1}}).code, "NOT_AUTHENTICATED");
  // CreateRoom was among the refused operations, so a room here would mean it took effect despite
  // its error reply.
  EXPECT_EQ(h.core().roomCount(), 0u);
}

TEST(RoomsAuth, AConnectionAuthenticatesOnce) {
  RoomsHarness h;
  TestClient& c = h.signIn("alice");
  // A complete body for a different user: the refusal is about the connection being signed in
  // already, not about the content.
  json::object again = h.authBody("bob");
  EXPECT_EQ(h.call(c, "Authenticate", again).code, "ALREADY_AUTHENTICATED");
  const protocol::Reply created = h.call(c, "CreateRoom", {{"name", "r"}});
  ASSERT_TRUE(created.ok);
  // The player entry shows which user the server holds for this connection; it must still be alice
  // after bob's attempt.
  EXPECT_EQ(created.body.at("players").as_array()[0].as_object().at("userId"), "alice");
}

TEST(RoomsAuth, NicknameDefaultsToTheUserId) {
  RoomsHarness h;
  TestClient& a = h.connect();
  json::object body = h.authBody("alice");
  body["nickname"] = "Alice the Bold";
  EXPECT_EQ(h.call(a, "Authenticate", body).body.at("nickname"), "Alice the Bold");
  // A second connection is needed because the first has already authenticated and cannot do so
  // again.
  TestClient& b = h.connect();
  EXPECT_EQ(h.call(b, "Authenticate", h.authBody("bob")).body.at("nickname"), "bob");
}

}  // namespace
}  // namespace server::test
