// The quick reader of common server frames: whatever it takes, the full JSON parser reads the same
// way; everything else it leaves alone.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "protocol/flat_frame.h"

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

// Bytes changed, dropped or repeated anywhere in the common frames: every text the quick reader
// still takes reads the same through the parser (and is valid JSON at all).
TEST(ProtocolFlatFrame, AnyMutatedFrameItTakesReadsTheSameThroughTheParser) {
  const std::string alphabet = R"({}[]":,-.0123456789eEtrufalsn \abcvx)";
  std::mt19937 draw(20261224);
  int taken = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string text = kCommonFrames[draw() % kCommonFrames.size()];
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

}  // namespace
}  // namespace protocol
