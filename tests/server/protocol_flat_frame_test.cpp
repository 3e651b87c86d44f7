// The quick reader of common server frames: whatever it takes, the full JSON parser reads the same
// way; everything else it leaves alone.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/field_rules.h"
#include "protocol/flat_frame.h"
#include "protocol/operations.h"

namespace protocol {
namespace {

namespace json = boost::json;

// The frame as an object of its fields, as the full parser would give it.
json::object asObject(const ServerFrame& frame) {
  if (const auto* reply = std::get_if<Reply>(&frame)) {
    return {{"re", reply->re}, {"ok", reply->ok}, {"body", reply->body}};
  }
  const auto& push = std::get<Push>(frame);
  return {{"ev", push.ev}, {"body", push.body}};
}

// Same fields in the same order, each of the same kind and value.
void expectSame(const json::object& got, const json::object& want) {
  ASSERT_EQ(got.size(), want.size());
  auto w = want.begin();
  for (const auto& g : got) {
    EXPECT_EQ(g.key(), w->key());
    EXPECT_EQ(g.value().kind(), w->value().kind()) << g.key();
    if (g.value().is_object() && w->value().is_object()) {
      expectSame(g.value().get_object(), w->value().get_object());
    } else {
      EXPECT_EQ(g.value(), w->value()) << g.key();
    }
    ++w;
  }
}

void expectReadAsTheParserReadsIt(const std::string& text) {
  SCOPED_TRACE(text);
  auto flat = readFlatServerFrame(text);
  ASSERT_TRUE(flat.has_value());
  const json::value parsed = json::parse(text);
  expectSame(asObject(*flat), parsed.get_object());
}

const std::vector<std::string> kCommonFrames = {
    R"({"re":17,"ok":true,"body":{}})",
    R"({"re":0,"ok":true,"body":{}})",
    R"({"re":9007199254740991,"ok":true,"body":{"nickname":"a1b2","userId":"c3"}})",
    R"({"ev":"Event","body":{"code":12,"sender":2,"content":5}})",
    R"({"ev":"Event","body":{"code":12,"sender":2,"content":"3;41;2"}})",
    R"({"ev":"Event","body":{"code":0,"sender":1,"content":null}})",
    R"({"ev":"Event","body":{"code":1,"sender":1,"content":-2147483648}})",
    R"({"ev":"Event","body":{"code":1,"sender":1,"content":""}})",
    R"({"ev":"RoomFlagsChanged","body":{"isOpen":false,"isVisible":true}})",
    R"({"ev":"MasterClientSwitched","body":{"actor":999999999999999999}})",
    R"({"ev":"JoinedLobby","body":{}})",
    R"({"re":1,"ok":true,"body":{"1":1,"2":2,"3":3,"4":4,"5":5,"6":6,"7":7,"8":8}})",
    R"({"ev":"E","body":{"":1,"a b/c!~":"x {} [] : , y"}})",
};

TEST(ProtocolFlatFrame, ReadsCommonFramesAsTheParserDoes) {
  for (const std::string& text : kCommonFrames) expectReadAsTheParserReadsIt(text);
}

// Valid frames outside its shapes (the full decoding reads them) and invalid ones (it refuses them
// with a reason) alike.
TEST(ProtocolFlatFrame, LeavesEverythingElseToTheFullDecoding) {
  const char* cases[] = {
      R"({"re":1,"ok":true,"body":{"a":"\n"}})",
      R"({"re":1,"ok":true,"body":{"a":"\u0041"}})",
      R"({"re":1,"ok":true,"body":{"a":"é"}})",
      R"({"re":1,"ok":true,"body":{"a":{}}})",
      R"({"re":1,"ok":true,"body":{"a":[]}})",
      R"({"re":1,"ok":true,"body":{"a":1.5}})",
      R"({"re":1,"ok":true,"body":{"a":1e3}})",
      R"({"re":1,"ok":true,"body":{"a":01}})",
      R"({"re":1,"ok":true,"body":{"a":-0}})",
      R"({"re":1,"ok":true,"body":{"a":1234567890123456789}})",
      R"({"re":1,"ok":true,"body":{"a":-}})",
      R"({"re":1,"ok":true,"body":{"a":1,"a":2}})",
      R"({"re":1,"ok":true,"body":{"a":tru}})",
      R"({"re":1,"ok":true,"body":{"a":1,}})",
      R"({"re":1,"ok":true,"body":{"a" :1}})",
      R"({"re":1,"ok":true,"body":{"1":1,"2":2,"3":3,"4":4,"5":5,"6":6,"7":7,"8":8,"9":9}})",
      R"({"re":1,"ok":true,"body":{}} )",
      R"({"re":1,"ok":true,"body":{}}x)",
      R"({"re":1,"ok":true})",
      R"({"re":1,"ok":true,"body":{})",
      R"({"re":9007199254740992,"ok":true,"body":{}})",
      R"({"re":-1,"ok":true,"body":{}})",
      R"({"re":1,"ok":false,"error":{"code":"ROOM_FULL","message":"Game full"}})",
      R"({"ok":true,"re":1,"body":{}})",
      R"({"ev":"","body":{}})",
      R"({"ev":"E\"","body":{}})",
      R"({"ev":"E","body":{},"extra":1})",
      R"({"ev":"E"})",
      R"( {"ev":"E","body":{}})",
      R"({})",
      "",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(readFlatServerFrame(text).has_value());
  }
  const std::string longName(kMaxFrameNameBytes + 1, 'E');
  EXPECT_FALSE(readFlatServerFrame(R"({"ev":")" + longName + R"(","body":{}})").has_value());
}

// One of texts with one to three bytes changed (to one of alphabet), dropped or repeated.
std::string mutated(const std::vector<std::string>& texts, std::string_view alphabet, std::mt19937& draw) {
  std::string text = texts[draw() % texts.size()];
  const int edits = 1 + static_cast<int>(draw() % 3);
  for (int e = 0; e < edits && !text.empty(); ++e) {
    const std::size_t at = draw() % text.size();
    switch (draw() % 3) {
      case 0:
        text[at] = alphabet[draw() % alphabet.size()];
        break;
      case 1:
        text.erase(at, 1);
        break;
      case 2:
        text.insert(at, 1, text[at]);
        break;
    }
  }
  return text;
}

std::string mutatedFrame(std::mt19937& draw) {
  return mutated(kCommonFrames, R"({}[]":,-.0123456789eEtrufalsn \abcvx)", draw);
}

// Bytes changed, dropped or repeated anywhere in the common frames: every text the quick reader
// still takes reads the same through the parser (and is valid JSON at all).
TEST(ProtocolFlatFrame, AnyMutatedFrameItTakesReadsTheSameThroughTheParser) {
  std::mt19937 draw(20261224);
  int taken = 0;
  for (int round = 0; round < 20000; ++round) {
    const std::string text = mutatedFrame(draw);
    if (!readFlatServerFrame(text).has_value()) continue;
    ++taken;
    boost::system::error_code ec;
    const json::value parsed = json::parse(text, ec);
    ASSERT_FALSE(ec) << text;
    ASSERT_TRUE(parsed.is_object()) << text;
    SCOPED_TRACE(text);
    expectSame(asObject(*readFlatServerFrame(text)), parsed.get_object());
  }
  EXPECT_GT(taken, 1000);  // the mutations reach the shapes it reads, not only its refusals
}

// What the shape checks answer, as one comparable text.
std::string verdict(const std::optional<Error>& error) {
  if (!error) return "fits";
  return std::string(errorCodeName(error->code)) + ": " + error->message;
}

// The body of every mutated frame the quick reader takes gets the same answer from every push's
// shape as the parsed body: the same fit, or the same refusal naming the same field.
TEST(ProtocolFlatFrame, AFlatBodyIsCheckedAsTheParsedBodyIs) {
  std::mt19937 draw(20261225);
  int refused = 0;
  int fitting = 0;
  for (int round = 0; round < 5000; ++round) {
    const std::string text = mutatedFrame(draw);
    FlatFrame flat;
    if (!readFlatFrame(text, flat)) continue;
    const json::object parsed = json::parse(text).get_object().at("body").get_object();
    SCOPED_TRACE(text);
    for (const Service service : {Service::Rooms, Service::Chat}) {
      for (const PushSpec& spec : pushes(service)) {
        const std::string answer = verdict(checkFields(spec.body, flat.body));
        EXPECT_EQ(answer, verdict(checkFields(spec.body, parsed))) << spec.name;
        ++(answer == "fits" ? fitting : refused);
      }
    }
  }
  EXPECT_GT(fitting, 100);  // both answers are reached often
  EXPECT_GT(refused, 1000);
}

// A parsed object is viewed as flat fields, in its order and with its values, when each value is a
// scalar an int64 holds; the fields give the same object back.
TEST(ProtocolFlatFrame, AParsedObjectOfScalarsIsViewedAsFlatFields) {
  const char* flat[] = {
      R"({})",
      R"({"code":1,"content":"a\"b\n","t":true,"f":false,"n":null})",
      R"({"big":-9223372036854775808,"1":1,"2":2,"3":3,"4":4,"5":5,"6":6,"7":7})",
  };
  for (const char* text : flat) {
    SCOPED_TRACE(text);
    const json::object parsed = json::parse(text).get_object();
    FlatBody body;
    ASSERT_TRUE(body.view(parsed));
    ASSERT_EQ(body.size(), parsed.size());
    expectSame(body.toObject(), parsed);
  }
  const char* nested[] = {
      R"({"a":{}})",
      R"({"a":[]})",
      R"({"a":1.5})",
      R"({"a":9223372036854775808})",
      R"({"1":1,"2":2,"3":3,"4":4,"5":5,"6":6,"7":7,"8":8,"9":9})",
  };
  for (const char* text : nested) {
    SCOPED_TRACE(text);
    FlatBody body;
    EXPECT_FALSE(body.view(json::parse(text).get_object()));
  }
}

// Requests: what the quick reader takes, the full decoding reads the same way. A space in front
// keeps a text from the quick reader, so decodeRequest then reads it with the parser alone.
Request decodedByTheParser(const std::string& text) {
  auto full = decodeRequest(" " + text);
  EXPECT_TRUE(full.ok()) << text << ": " << full.error().message;
  return full.ok() ? std::move(full.value()) : Request{};
}

void expectSameRequest(const Request& got, const Request& want) {
  EXPECT_EQ(got.op, want.op);
  EXPECT_EQ(got.id, want.id);
  expectSame(got.body, want.body);
  EXPECT_EQ(got.session, want.session);
}

const std::vector<std::string> kCommonRequests = {
    R"({"op":"RaiseEvent","id":7,"body":{"code":3,"content":"4;1"}})",
    R"({"op":"RaiseEvent","body":{"code":12,"content":5}})",
    R"({"op":"RaiseEvent","id":9007199254740991,"body":{"code":0,"content":null}})",
    R"({"op":"RaiseEvent","id":1,"body":{"code":255,"content":-2147483648}})",
    R"({"op":"SetBackground","id":2,"body":{"background":true}})",
    R"({"op":"SetRoomFlags","id":3,"body":{"isOpen":false,"isVisible":true}})",
    R"({"op":"JoinLobby","id":4,"body":{}})",
    R"({"op":"Authenticate","id":5,"body":{"appId":"a b/c!~","token":"x {} [] : , y","v":""}})",
    R"({"op":"X","id":6,"body":{"1":1,"2":2,"3":3,"4":4,"5":5,"6":6,"7":7,"8":8}})",
};

TEST(ProtocolFlatRequest, ReadsCommonRequestsAsTheParserDoes) {
  for (const std::string& text : kCommonRequests) {
    SCOPED_TRACE(text);
    auto flat = readFlatRequest(text);
    ASSERT_TRUE(flat.has_value());
    expectSameRequest(*flat, decodedByTheParser(text));
  }
}

// A core reads each request in a buffer of its own, and the body stays there.
TEST(ProtocolFlatRequest, TheBodyLivesInTheCallersStorage) {
  unsigned char buffer[1024];
  json::monotonic_resource arena(buffer, sizeof buffer);
  auto flat = readFlatRequest(
      R"({"op":"RaiseEvent","id":4,"body":{"code":3,"content":"longer than fits inline"}})", &arena);
  ASSERT_TRUE(flat.has_value());
  EXPECT_EQ(flat->body.storage().get(), &arena);
  EXPECT_EQ(flat->body.at("content").get_string().storage().get(), &arena);
}

// Valid requests outside its shape and invalid ones alike: the full decoding answers them.
TEST(ProtocolFlatRequest, LeavesEverythingElseToTheFullDecoding) {
  const char* cases[] = {
      R"({"op":"GetUserData","id":2,"body":{},"session":"t1"})",
      R"({"op":"JoinLobby"})",
      R"({"op":"JoinLobby","id":1})",
      R"({"id":1,"op":"JoinLobby","body":{}})",
      R"({"op":"JoinLobby","body":{},"id":1})",
      R"({"op":"JoinLobby","id":0,"body":{}})",
      R"({"op":"JoinLobby","id":-1,"body":{}})",
      R"({"op":"JoinLobby","id":9007199254740992,"body":{}})",
      R"({"op":"JoinLobby","id":01,"body":{}})",
      R"({"op":"JoinLobby","id":"1","body":{}})",
      R"({"op":"","id":1,"body":{}})",
      R"({"op":"Join\"Lobby","id":1,"body":{}})",
      R"({"op":"JoinLobby","id":1,"body":{"a":"\n"}})",
      R"({"op":"JoinLobby","id":1,"body":{"a":[]}})",
      R"({"op":"JoinLobby","id":1,"body":{"a":1.5}})",
      R"({"op":"JoinLobby","id":1,"body":{"a":1,"a":2}})",
      R"({"op":"JoinLobby","id":1,"body":[]})",
      R"({"op":"JoinLobby","id":1,"body":{}} )",
      R"({"op":"JoinLobby","id":1,"body":{}}x)",
      R"({"op":"JoinLobby","id":1,"body":{})",
      R"({"op":"JoinLobby", "id":1,"body":{}})",
      R"({"op":"JoinLobby","id":1,"body":{},"extra":1})",
      R"({"re":1,"ok":true,"body":{}})",
      R"({})",
      "",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(readFlatRequest(text).has_value());
  }
  const std::string longName(kMaxFrameNameBytes + 1, 'E');
  EXPECT_FALSE(readFlatRequest(R"({"op":")" + longName + R"(","id":1,"body":{}})").has_value());
}

// Bytes changed, dropped or repeated anywhere in the common requests: every text the quick reader
// still takes is a request the full decoding reads the same way.
TEST(ProtocolFlatRequest, AnyMutatedRequestItTakesReadsTheSameThroughTheParser) {
  std::mt19937 draw(20261224);
  int taken = 0;
  for (int round = 0; round < 20000; ++round) {
    const std::string text = mutated(kCommonRequests, R"({}[]":,-.0123456789eEtrufalsnopidby \abcvx)", draw);
    auto flat = readFlatRequest(text);
    if (!flat.has_value()) continue;
    ++taken;
    SCOPED_TRACE(text);
    expectSameRequest(*flat, decodedByTheParser(text));
  }
  EXPECT_GT(taken, 1000);  // the mutations reach the shape it reads, not only its refusals
}

}  // namespace
}  // namespace protocol
