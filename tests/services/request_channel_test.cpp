// The request channel against a scripted far end: one answer per request whatever the far end does.
#include "services/request_channel.h"

#include <gtest/gtest.h>

#include <optional>

#include "engine/log.h"
#include "protocol/envelope.h"
#include "protocol/operations.h"
#include "scripted_transport.h"
#include "support/test_device.h"

namespace services::test {
namespace {

// Counts the answers to one request and keeps the latest. The handler holds this object's address,
// so an Answer must stay where it is and outlive the last reply that could reach it.
struct Answer {
  int calls = 0;
  protocol::Reply reply;
  RequestChannel::ReplyHandler handler() {
    return [this](const protocol::Reply& r) {
      ++calls;
      reply = r;
    };
  }
};

// The order of the members matters: the channel is built from the device and the transport and its
// callbacks write to both lists, so it is declared last, and so is destroyed first. The callbacks
// capture `this`, so a Fixture must not be copied or moved.
struct Fixture {
  testing_support::TestDevice device;
  ScriptedTransport far{*device};
  std::vector<std::string> pushes;  // their names
  std::vector<std::string> closes;
  RequestChannel channel{*device,
                         far,
                         protocol::Service::Rooms,
                         {[this](const protocol::PushSpec& spec, const RequestChannel::PushBody&) {
                            pushes.emplace_back(spec.name);
                          },
                          [this](const std::string& r) { closes.push_back(r); }}};
  // Runs the device for one sixtieth of a second. Answers and pushes are checked after this step,
  // because the channel hands them over on a frame and not inside the call.
  void frame() { device->runFor(1.0 / 60); }
  // Reads the id back from the newest frame sent. At least one request must have gone out, since
  // back() on an empty list is undefined.
  std::int64_t lastId() const { return protocol::decodeRequest(far.sent.back()).value().id; }
};

TEST(RequestChannel, RequestsCarryFreshIdsAndRepliesFindTheirRequest) {
  Fixture f;
  f.channel.open();
  Answer a, b;
  f.channel.request(protocol::operation(protocol::RoomsOp::JoinLobby), {}, a.handler());
  const std::int64_t first = f.lastId();
  f.channel.request(protocol::operation(protocol::RoomsOp::LeaveLobby), {}, b.handler());
  const std::int64_t second = f.lastId();
  EXPECT_NE(first, second);
  // The replies come in the opposite order to the requests, so matching by arrival order would
  // give the refusal to the wrong handler.
  f.far.reply(protocol::encodeOk(second, {}));
  f.far.reply(protocol::encodeError(first, "NOT_IN_LOBBY", "not in the lobby"));
  f.frame();
  EXPECT_EQ(a.calls, 1);
  EXPECT_FALSE(a.reply.ok);
  EXPECT_EQ(a.reply.code, "NOT_IN_LOBBY");
  EXPECT_EQ(b.calls, 1);
  EXPECT_TRUE(b.reply.ok);
  // Both entries must be gone, the refused one as well as the successful one.
  EXPECT_EQ(f.channel.pendingCount(), 0u);
}

TEST(RequestChannel, WhatTheFarEndGetsWrongIsIgnoredAndLogged) {
  struct Case {
    const char* what;
    std::string frame;  // {id} stands for the pending request's id
    int answers;        // how many answers the pending request has afterwards
    bool pushed;
  };
  const std::vector<Case> cases = {
      {"not JSON", "}{", 0, false},
      {"neither reply nor push", R"({"x":1})", 0, false},
      {"reply to another id", R"({"re":999,"ok":true,"body":{}})", 0, false},
      {"refusal of no request", R"({"re":0,"ok":false,"error":{"code":"BAD_FRAME","message":"m"}})", 0,
       false},
      {"unknown push", R"({"ev":"Nope","body":{}})", 0, false},
      {"push of the wrong shape", R"({"ev":"MasterClientSwitched","body":{"actor":0}})", 0, false},
      {"good push", R"({"ev":"MasterClientSwitched","body":{"actor":2}})", 0, true},
      {"good reply", R"({"re":{id},"ok":true,"body":{}})", 1, false},
  };
  // Each case gets its own fixture, so the log and the list of pushes start empty and a line
  // logged by one case cannot satisfy the next.
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.what);
    Fixture f;
    f.channel.open();
    Answer a;
    f.channel.request(protocol::operation(protocol::RoomsOp::JoinLobby), {}, a.handler());
    std::string frame = tc.frame;
    // The id is known only after the request was sent, so it is filled in here: with id 7 the
    // frame begins {"re":7. Frames without the placeholder go out unchanged.
    if (auto at = frame.find("{id}"); at != std::string::npos)
      frame.replace(at, 4, std::to_string(f.lastId()));
    f.far.reply(frame);
    f.frame();
    EXPECT_EQ(a.calls, tc.answers);
    EXPECT_EQ(f.pushes.size(), tc.pushed ? 1u : 0u);
    // The log must mention an ignored frame exactly when the frame had no effect. For the good
    // push `pushed` is true and for the good reply `answers` is 1, so both expect no such line;
    // the other six expect one.
    EXPECT_EQ(f.device->log().contains("ignored"), !tc.pushed && tc.answers == 0);
  }
}

// Whether the quick reader or the parser read it, a flat push reaches its handler as fields, with
// its texts unescaped; any other push as its object.
TEST(RequestChannel, APushReachesItsHandlerInTheFormOfItsShape) {
  struct Case {
    const char* what;
    std::string frame;
    bool flat;
    std::string content;  // the event's, for an event
  };
  const std::vector<Case> cases = {
      {"read in place", R"({"ev":"Event","body":{"code":1,"sender":2,"content":"3;4"}})", true, "3;4"},
      {"with an escape", R"({"ev":"Event","body":{"code":1,"sender":2,"content":"a\"b\u00e9"}})", true,
       "a\"b\xc3\xa9"},
      {"with spaces", R"({ "ev" : "Event", "body" : { "content" : "x", "sender" : 2, "code" : 1 } })", true,
       "x"},
      {"nested", R"({"ev":"PlayerEntered","body":{"player":{"actor":2,"userId":"b","nickname":"b"}}})", false,
       ""},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.what);
    testing_support::TestDevice device;
    ScriptedTransport far(*device);
    std::vector<std::string> seen;
    RequestChannel channel(
        *device, far, protocol::Service::Rooms,
        {[&](const protocol::PushSpec&, const RequestChannel::PushBody& body) {
           // The shape decides which accessor holds the body: fields() for a flat push, object()
           // for one with a nested value. The nested case has no content to compare, so the
           // player's userId, "b", stands in for it.
           if (tc.flat) {
             seen.emplace_back(body.fields().at("content").text);
           } else {
             seen.emplace_back(body.object().at("player").at("userId").as_string().c_str());
           }
         },
         {}});
    channel.open();
    far.reply(tc.frame);
    device->runFor(1.0 / 60);
    EXPECT_EQ(seen, std::vector<std::string>{tc.flat ? tc.content : "b"});
  }
}

TEST(RequestChannel, ADuplicatedReplyIsAnsweredOnce) {
  Fixture f;
  f.channel.open();
  Answer a;
  f.channel.request(protocol::operation(protocol::RoomsOp::JoinLobby), {}, a.handler());
  const std::string reply = protocol::encodeOk(f.lastId(), {});
  // Both copies are queued before any frame runs, so the second arrives when the first has already
  // used up the request.
  f.far.reply(reply);
  f.far.reply(reply);
  f.frame();
  EXPECT_EQ(a.calls, 1);
}

TEST(RequestChannel, AReplyOfTheWrongShapeFailsTheCall) {
  Fixture f;
  f.channel.open();
  Answer a;
  f.channel.request(protocol::operation(protocol::RoomsOp::JoinRoom), {{"name", "r"}}, a.handler());
  // The frame is a well-formed success for the right id, but `room` is a number. The caller must
  // still hear something, so the call ends with BAD_REPLY instead of staying pending.
  f.far.reply(protocol::encodeOk(f.lastId(), {{"room", 5}}));
  f.frame();
  EXPECT_EQ(a.calls, 1);
  EXPECT_EQ(a.reply.code, "BAD_REPLY");
}

TEST(RequestChannel, EndingTheConnectionAnswersEveryPendingRequestInOrder) {
  struct Case {
    const char* what;
    bool byClient;
    const char* code;
    std::size_t closesReported;
  };
  // A lost connection is reported once to the close handler, while a close the client asked for is
  // not reported there at all. The pending requests get the same code either way.
  const Case cases[] = {{"lost", false, "DISCONNECTED", 1},
                        {"closed by the client", true, "DISCONNECTED", 0}};
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.what);
    Fixture f;
    f.channel.open();
    std::vector<int> order;
    std::vector<std::string> codes;
    for (int k = 0; k < 3; ++k) {
      // `k` is captured by value because the loop variable is gone when the handlers run; the
      // results are captured by reference and live until the end of the case.
      f.channel.request(protocol::operation(protocol::RoomsOp::JoinLobby), {},
                        [&, k](const protocol::Reply& r) {
                          order.push_back(k);
                          codes.push_back(r.code);
                        });
    }
    if (tc.byClient) {
      f.channel.close();
      EXPECT_TRUE(order.empty());  // never inside the call
    } else {
      f.far.drop("reset by peer");
    }
    f.frame();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(codes, (std::vector<std::string>(3, tc.code)));
    EXPECT_EQ(f.closes.size(), tc.closesReported);
  }
}

// The channel is never opened here. The request must not reach the transport, and its failure
// waits for the next frame, so a caller can rely on its handler not running before request()
// returns.
TEST(RequestChannel, WithoutAConnectionARequestFailsOnTheNextFrame) {
  Fixture f;
  Answer a;
  f.channel.request(protocol::operation(protocol::RoomsOp::JoinLobby), {}, a.handler());
  EXPECT_EQ(a.calls, 0);
  EXPECT_TRUE(f.far.sent.empty());
  f.frame();
  EXPECT_EQ(a.calls, 1);
  EXPECT_EQ(a.reply.code, "NOT_CONNECTED");
}

// The first handler destroys the channel while a second request is still waiting to be failed.
// After each handler the channel must therefore notice that it may be gone before it touches its
// own members.
TEST(RequestChannel, AHandlerMayDestroyTheChannelWhilePendingRequestsFail) {
  testing_support::TestDevice device;
  ScriptedTransport far(*device);
  auto channel =
      std::make_unique<RequestChannel>(*device, far, protocol::Service::Chat, RequestChannel::Events{});
  channel->open();
  // Declared outside the channel, as is the pointer itself, so both handlers refer to variables
  // that survive the reset.
  int answers = 0;
  channel->request(protocol::operation(protocol::ChatOp::SetStatus), {{"status", 2}},
                   [&](const protocol::Reply&) {
                     ++answers;
                     channel.reset();
                   });
  channel->request(protocol::operation(protocol::ChatOp::SetStatus), {{"status", 2}},
                   [&](const protocol::Reply&) { ++answers; });
  far.drop("gone");
  device->runFor(1.0 / 60);
  // One and not two: the second request belonged to the destroyed channel, and its handler is
  // dropped without being called.
  EXPECT_EQ(answers, 1);
  EXPECT_EQ(channel, nullptr);
}

}  // namespace
}  // namespace services::test
