// The envelope: the exact text of each frame kind, and a refusal with a reason for everything else.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "protocol/envelope.h"

namespace protocol {
namespace {

namespace json = boost::json;

TEST(ProtocolEnvelope, EncodesTheThreeFrameKindsExactly) {
  EXPECT_EQ(encodeRequest({"JoinRandomRoom", 7, {{"maxPlayers", 0}}, {}}),
            R"({"op":"JoinRandomRoom","id":7,"body":{"maxPlayers":0}})");
  // Id 0 means no id and an empty session means no session: both fields are then left out of the
  // text, while an empty body is still written as {}.
  EXPECT_EQ(encodeRequest({"RaiseEvent", 0, {}, {}}), R"({"op":"RaiseEvent","body":{}})");
  EXPECT_EQ(encodeRequest({"GetUserData", 2, {}, "t1"}),
            R"({"op":"GetUserData","id":2,"body":{},"session":"t1"})");
  EXPECT_EQ(encodeOk(7, {{"actor", 1}}), R"({"re":7,"ok":true,"body":{"actor":1}})");
  EXPECT_EQ(encodeError(7, "ROOM_FULL", "Game full"),
            R"({"re":7,"ok":false,"error":{"code":"ROOM_FULL","message":"Game full"}})");
  // Nested brace lists of key and value pairs become JSON objects, so the player here is an object
  // inside the body, not an array.
  EXPECT_EQ(encodePush("PlayerEntered", {{"player", {{"actor", 2}}}}),
            R"({"ev":"PlayerEntered","body":{"player":{"actor":2}}})");
}

// Frames are written out field by field: texts are escaped, numbers and bodies written as the
// serialiser writes them, so each frame reads back as what was encoded.
TEST(ProtocolEnvelope, EncodedTextsAreEscapedAndReadBack) {
  const json::object body{{"content", "say \"hi\"\n"}, {"n", -3}, {"list", json::array{1, "a\\b"}}};
  // The id is 2^53 - 1, the largest that decodeRequest accepts, so the round trip also shows that
  // no digit is lost at the top of the range.
  const std::string request = encodeRequest({"Raise\"Event", 9007199254740991, body, "t\t\"1"});
  EXPECT_EQ(request, R"({"op":"Raise\"Event","id":9007199254740991,"body":)" + json::serialize(body) +
                         R"(,"session":"t\t\"1"})");
  // The exact text above could match and still be unreadable to the decoder, so the same frame
  // goes back through decodeRequest. The ASSERT must come before value(), which needs a successful
  // result.
  auto read = decodeRequest(request);
  ASSERT_TRUE(read.ok()) << read.error().message;
  EXPECT_EQ(read.value().op, "Raise\"Event");
  EXPECT_EQ(read.value().body, body);
  EXPECT_EQ(read.value().session, "t\t\"1");

  auto ok = decodeServerFrame(encodeOk(9007199254740991, body));
  ASSERT_TRUE(ok.ok());
  // std::get throws when the variant holds the other frame kind, so these lines also check that a
  // frame with "re" is read as a Reply and one with "ev" as a Push.
  EXPECT_EQ(std::get<Reply>(ok.value()).re, 9007199254740991);
  EXPECT_EQ(std::get<Reply>(ok.value()).body, body);
  auto push = decodeServerFrame(encodePush("Ev\"ent", body));
  ASSERT_TRUE(push.ok());
  EXPECT_EQ(std::get<Push>(push.value()).ev, "Ev\"ent");
  EXPECT_EQ(std::get<Push>(push.value()).body, body);
}

// Names and ids are written between quotes as they are; anything the serialiser escapes still is.
TEST(ProtocolEnvelope, TextsAreWrittenAsTheSerialiserWritesThem) {
  // Besides plain text, the list has the empty string, a quote, a backslash and control bytes,
  // which JSON must escape, and DEL and a two-byte UTF-8 letter, which it may carry as they are.
  const std::string texts[] = {"Event", "",     "a b/c~{}[]:,", "say \"hi\"", "back\\slash",
                               "tab\t", "\x7f", "\x01",         "caf\xc3\xa9"};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    const std::string quoted = json::serialize(json::string_view(text));
    EXPECT_EQ(encodePush(text, {}), R"({"ev":)" + quoted + R"(,"body":{}})");
    // An empty session would drop the field and change the frame's shape, so the empty text is
    // tried as the op only, with "s" as the session. The encoder writes an empty op without
    // complaint; it is decodeRequest that refuses one.
    EXPECT_EQ(encodeRequest({text, 0, {}, text.empty() ? "s" : text}),
              R"({"op":)" + quoted + R"(,"body":{},"session":)" + (text.empty() ? R"("s")" : quoted) + "}");
  }
}

// Bodies are written as the serialiser writes them, whether flat (written field by field) or not.
void expectBodyWrittenAsTheSerialiserWritesIt(const json::object& body) {
  // The serialiser's text is the expected value for the body in all three encoders, so a body
  // written by another route must match it byte for byte, field order included.
  const std::string serialised = json::serialize(body);
  SCOPED_TRACE(serialised);
  EXPECT_EQ(encodePush("E", body), R"({"ev":"E","body":)" + serialised + "}");
  EXPECT_EQ(encodeOk(3, body), R"({"re":3,"ok":true,"body":)" + serialised + "}");
  EXPECT_EQ(encodeRequest({"X", 4, body, {}}), R"({"op":"X","id":4,"body":)" + serialised + "}");
}

TEST(ProtocolEnvelope, BodiesAreWrittenAsTheSerialiserWritesThem) {
  // Some bodies start with a flat field and turn out not to be flat at a later one, and one has
  // the list first, so the choice of how to write a body cannot rest on its first field alone. The
  // integers reach both ends of the signed range and the top of the unsigned one.
  const json::object bodies[] = {
      {},
      {{"code", 3}, {"sender", 2}, {"content", "4;1"}},
      {{"min", INT64_MIN}, {"max", INT64_MAX}, {"umax", UINT64_MAX}, {"zero", 0}, {"neg", -7}},
      {{"yes", true}, {"no", false}, {"none", nullptr}, {"empty", ""}},
      {{"a b/c~{}[]:,", "x {} [] : , y"}},
      {{"flat", 1}, {"fraction", 1.5}},
      {{"flat", 1}, {"nested", {{"actor", 2}}}},
      {{"list", json::array{1, "a"}}, {"flat", 1}},
      {{"quote", "say \"hi\""}},
      {{"back\\slash", 1}},
      {{"tab", "\t"}, {"flat", 1}},
      {{"del", "\x7f"}},
      {{"utf8", "caf\xc3\xa9"}},
      {{"k\"ey", "v"}},
  };
  for (const json::object& body : bodies) expectBodyWrittenAsTheSerialiserWritesIt(body);
}

// Bodies of random fields, flat ones and others in any order.
TEST(ProtocolEnvelope, AnyBodyIsWrittenAsTheSerialiserWritesIt) {
  const json::value values[] = {0,
                                -1,
                                INT64_MIN,
                                INT64_MAX,
                                UINT64_MAX,
                                true,
                                false,
                                nullptr,
                                "",
                                "4;1",
                                "a\"b",
                                "\x01",
                                "caf\xc3\xa9",
                                2.5,
                                json::object{{"a", 1}},
                                json::array{}};
  const char* keys[] = {"code", "", "k\\", "sender", "content", "\x7f"};
  // The seed is fixed and the standard defines mt19937's output, so each run draws the same bodies
  // and a failure can be repeated. Taking the remainder keeps that true across standard libraries,
  // whose distributions may differ.
  std::mt19937 draw(20261224);
  for (int round = 0; round < 2000; ++round) {
    json::object body;
    // The remainder gives 0 to 4 fields, so empty bodies are drawn too.
    const int fields = static_cast<int>(draw() % 5);
    for (int f = 0; f < fields; ++f) {
      // A key drawn twice overwrites its earlier value, so a body may end with fewer fields than
      // were drawn: four draws with "code" among them twice leave at most three. The right side of
      // an assignment is evaluated first, so the value is drawn before the key.
      body[keys[draw() % std::size(keys)]] = values[draw() % std::size(values)];
    }
    expectBodyWrittenAsTheSerialiserWritesIt(body);
  }
}

// A raised event's push is the push of its body, whatever its content.
TEST(ProtocolEnvelope, AnEventPushIsThePushOfItsBody) {
  const json::value contents[] = {5,
                                  -2147483648,
                                  UINT64_MAX,
                                  "3;41;2",
                                  "",
                                  "say \"hi\"\n",
                                  "caf\xc3\xa9",
                                  true,
                                  nullptr,
                                  1.5,
                                  json::object{{"a", json::array{1, "b"}}}};
  for (const json::value& content : contents) {
    SCOPED_TRACE(json::serialize(content));
    // The right side builds the whole body as an object and goes through encodePush, which fixes
    // the field order the event encoder must keep: code, sender, content.
    EXPECT_EQ(encodeEventPush("Event", 12, 3, &content),
              encodePush("Event", {{"code", 12}, {"sender", 3}, {"content", content}}));
  }
  // A null content pointer is written as "content":null, the same text as a pointer to a JSON
  // null; the field is not left out.
  EXPECT_EQ(encodeEventPush("Event", 0, -1, nullptr),
            encodePush("Event", {{"code", 0}, {"sender", -1}, {"content", nullptr}}));
  EXPECT_EQ(encodeEventPush("Ev\"ent", 1, 1, nullptr),
            encodePush("Ev\"ent", {{"code", 1}, {"sender", 1}, {"content", nullptr}}));
}

// A flat body is written without an object, in the text the serialiser gives the same fields as
// an object: every kind of value, integers at their ends, and texts it escapes.
TEST(ProtocolEnvelope, AFlatRequestIsWrittenAsItsObjectWouldBe) {
  using K = FlatValue::Kind;
  const auto integer = [](std::int64_t n) { return FlatValue{.kind = K::Int, .number = n, .text = {}}; };
  // The value takes a view of the text, not a string of its own. The texts passed below are
  // literals, which outlast the bodies built from them.
  const auto text = [](std::string_view t) { return FlatValue{.kind = K::Text, .number = 0, .text = t}; };
  const FlatValue yes{.kind = K::True, .number = 0, .text = {}};
  const FlatValue no{.kind = K::False, .number = 0, .text = {}};
  const FlatValue none{.kind = K::Null, .number = 0, .text = {}};
  const std::vector<std::vector<FlatField>> bodies = {
      {},
      {{"code", integer(180)}, {"content", text("0;12;3")}},
      {{"code", integer(0)}, {"content", none}},
      {{"min", integer(INT64_MIN)}, {"max", integer(INT64_MAX)}, {"minus", integer(-7)}},
      {{"t", yes}, {"f", no}, {"", text("")}},
      {{"say", text("say \"hi\"\n")}, {"k\\ey", text("back\\slash\t\x01\x7f")}, {"u", text("caf\xc3\xa9")}},
  };
  for (const auto& fields : bodies) {
    FlatBody body;
    // Both sides of the comparisons below come from this body, so a field that add turned away
    // would be missing from both and go unnoticed. The assertion stops the test instead.
    for (const FlatField& f : fields) ASSERT_TRUE(body.add(f.key, f.value));
    const json::object object = body.toObject();
    SCOPED_TRACE(json::serialize(object));
    // Id 0 checks that the field is left out, 1 is the smallest id written, and kMaxFrameId is the
    // largest a frame may carry.
    for (const std::int64_t id : {std::int64_t{0}, std::int64_t{1}, kMaxFrameId}) {
      EXPECT_EQ(encodeRequest("RaiseEvent", id, body), encodeRequest({"RaiseEvent", id, object, {}}));
    }
    // The expected text is spelled out here rather than taken from the other encodeRequest, so a
    // mistake that both overloads share would still show.
    EXPECT_EQ(encodeRequest("Op", 3, body), R"({"op":"Op","id":3,"body":)" + json::serialize(object) + "}");
  }
}

// A core reads each request in a buffer of its own; the body must stay there rather than be copied
// out to the heap on every request.
TEST(ProtocolEnvelope, ARequestBodyLivesInTheCallersStorage) {
  // The buffer and the arena are declared before the result so that they are destroyed after it;
  // the decoded body points into them.
  unsigned char buffer[1024];
  json::monotonic_resource arena(buffer, sizeof buffer);
  auto r =
      decodeRequest(R"({"op":"RaiseEvent","id":4,"body":{"code":3,"content":"longer than fits inline"}})",
                    kMaxFrameBytes, &arena);
  ASSERT_TRUE(r.ok()) << r.error().message;
  // Boost.JSON copies a value when it is moved into a container with another memory resource.
  // Finding the arena both on the body and on the string inside it shows that neither was rebuilt
  // on the default resource.
  EXPECT_EQ(r.value().body.storage().get(), &arena);
  EXPECT_EQ(r.value().body.at("content").get_string().storage().get(), &arena);
}

TEST(ProtocolEnvelope, DecodesRequests) {
  auto r = decodeRequest(R"({"op":"JoinRoom","id":9007199254740991,"body":{"name":"12345678"}})");
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_EQ(r.value().op, "JoinRoom");
  EXPECT_EQ(r.value().id, 9007199254740991);
  // The extra parentheses keep the macro from splitting its argument at the comma inside the
  // braces.
  EXPECT_EQ(r.value().body, (json::object{{"name", "12345678"}}));
  // Only op is required: a missing id reads as 0 and a missing body as an empty object, which
  // matches what encodeRequest leaves out for id 0.
  auto bare = decodeRequest(R"({"op":"JoinLobby"})");
  ASSERT_TRUE(bare.ok());
  EXPECT_EQ(bare.value().id, 0);
  EXPECT_TRUE(bare.value().body.empty());
}

TEST(ProtocolEnvelope, RefusesMalformedRequests) {
  struct Case {
    const char* what;
    std::string frame;
    ErrorCode code;
  };
  // A field that may be absent may still not be present with a wrong value: "id":0 and "body":null
  // are refused, though leaving either out is accepted. The first id refused for size is
  // 9007199254740992, one above the largest allowed. The deep case nests 20 arrays inside two
  // objects, 22 levels in all. In the last case 0x28 cannot follow 0xc3 in UTF-8.
  const std::vector<Case> cases = {
      {"empty", "", ErrorCode::BadFrame},
      {"truncated", R"({"op":"JoinLobby")", ErrorCode::BadFrame},
      {"trailing garbage", R"({"op":"JoinLobby"} x)", ErrorCode::BadFrame},
      {"not an object", R"("JoinLobby")", ErrorCode::BadFrame},
      {"no op", R"({"id":1})", ErrorCode::BadFrame},
      {"empty op", R"({"op":""})", ErrorCode::BadFrame},
      {"long op", R"({"op":")" + std::string(65, 'a') + "\"}", ErrorCode::BadFrame},
      {"id zero", R"({"op":"X","id":0})", ErrorCode::BadFrame},
      {"id fraction", R"({"op":"X","id":1.5})", ErrorCode::BadFrame},
      {"id text", R"({"op":"X","id":"1"})", ErrorCode::BadFrame},
      {"id beyond exact integers", R"({"op":"X","id":9007199254740992})", ErrorCode::BadFrame},
      {"huge id", R"({"op":"X","id":18446744073709551615})", ErrorCode::BadFrame},
      {"body array", R"({"op":"X","body":[]})", ErrorCode::BadFrame},
      {"body null", R"({"op":"X","body":null})", ErrorCode::BadFrame},
      {"unknown envelope field", R"({"op":"X","re":1})", ErrorCode::BadFrame},
      {"session number", R"({"op":"X","session":5})", ErrorCode::BadFrame},
      {"too deep", R"({"op":"X","body":{"a":)" + std::string(20, '[') + std::string(20, ']') + "}}",
       ErrorCode::BadFrame},
      {"too large", R"({"op":"X","body":{"a":")" + std::string(kMaxFrameBytes, 'a') + "\"}}",
       ErrorCode::FrameTooLarge},
      {"invalid UTF-8", "{\"op\":\"X\xc3\x28\"}", ErrorCode::BadFrame},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.what);
    auto r = decodeRequest(tc.frame);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().code, tc.code);
    EXPECT_FALSE(r.error().message.empty());
  }
}

TEST(ProtocolEnvelope, DecodesServerFrames) {
  auto ok = decodeServerFrame(R"({"re":3,"ok":true,"body":{"a":1}})");
  ASSERT_TRUE(ok.ok());
  const Reply& reply = std::get<Reply>(ok.value());
  EXPECT_EQ(reply.re, 3);
  EXPECT_TRUE(reply.ok);
  EXPECT_EQ(reply.body, (json::object{{"a", 1}}));

  // A reply may carry re 0, unlike a request's id, which must not be written as 0. A failed reply
  // takes its code and message from the error object.
  auto failed = decodeServerFrame(R"({"re":0,"ok":false,"error":{"code":"BAD_FRAME","message":"no"}})");
  ASSERT_TRUE(failed.ok());
  EXPECT_EQ(std::get<Reply>(failed.value()).code, "BAD_FRAME");
  EXPECT_EQ(std::get<Reply>(failed.value()).message, "no");

  auto push = decodeServerFrame(R"({"ev":"Event","body":{"code":1}})");
  ASSERT_TRUE(push.ok());
  EXPECT_EQ(std::get<Push>(push.value()).ev, "Event");
}

TEST(ProtocolEnvelope, RefusesMalformedServerFrames) {
  // The flag and the error must agree: ok false needs an error with a non-empty code and a
  // message, and ok true must not have one. A frame also needs re or ev, and fields beyond those
  // of its kind are refused.
  const char* cases[] = {
      R"({})",
      R"({"re":1})",
      R"({"re":1,"ok":"yes"})",
      R"({"re":-1,"ok":true})",
      R"({"re":1,"ok":false})",
      R"({"re":1,"ok":false,"error":{"code":"X"}})",
      R"({"re":1,"ok":false,"error":{"code":"","message":"m"}})",
      R"({"re":1,"ok":true,"error":{"code":"X","message":"m"}})",
      R"({"re":1,"ok":true,"body":5})",
      R"({"ev":"","body":{}})",
      R"({"ev":"E","body":{},"extra":1})",
      R"([])",
  };
  for (const char* frame : cases) {
    SCOPED_TRACE(frame);
    EXPECT_FALSE(decodeServerFrame(frame).ok());
  }
}

TEST(ProtocolEnvelope, ObjectsForHttpBodies) {
  EXPECT_TRUE(decodeObject(R"({"customId":"x"})", 100).ok());
  EXPECT_EQ(decodeObject("[1]", 100).error().code, ErrorCode::BadFrame);
  // 101 spaces are both over the limit of 100 bytes and not a JSON object; the size is the reason
  // reported.
  EXPECT_EQ(decodeObject(std::string(101, ' '), 100).error().code, ErrorCode::FrameTooLarge);
}

}  // namespace
}  // namespace protocol
