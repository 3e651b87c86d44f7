// The operations table: every body is checked against its shape, field by field.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <set>
#include <string>

#include "protocol/limits.h"
#include "protocol/operations.h"

namespace protocol {
namespace {

namespace json = boost::json;

std::optional<Error> check(Service service, std::string_view op, const json::object& body) {
  const OperationSpec* spec = findOperation(service, op);
  EXPECT_NE(spec, nullptr) << op;
  return checkFields(spec->request, body);
}

TEST(ProtocolOperations, NamesAreUniquePerService) {
  std::set<std::pair<int, std::string>> seen;
  for (const OperationSpec& spec : operations()) {
    EXPECT_TRUE(seen.insert({static_cast<int>(spec.service), std::string(spec.name)}).second) << spec.name;
  }
  EXPECT_EQ(findOperation(Service::Chat, "JoinLobby"), nullptr);
  EXPECT_EQ(findOperation(Service::Rooms, "SetStatus"), nullptr);
  EXPECT_NE(findPush(Service::Rooms, "Event"), nullptr);
  EXPECT_EQ(findPush(Service::Chat, "Event"), nullptr);
}

struct BodyCase {
  const char* what;
  Service service;
  const char* op;
  json::object body;
  bool accepted;
};

TEST(ProtocolOperations, BodiesAreCheckedAgainstTheirShape) {
  const std::string longKey(kMaxPropertyKeyBytes + 1, 'k');
  const std::vector<BodyCase> cases = {
      {"create with everything",
       Service::Rooms,
       "CreateRoom",
       {{"name", "01234567"},
        {"maxPlayers", 4},
        {"isOpen", true},
        {"isVisible", true},
        {"props", {{"pc", 500}, {"rt", "Classic"}, {"flag", false}}},
        {"lobbyProps", {"pc", "rt"}}},
       true},
      {"create with nothing", Service::Rooms, "CreateRoom", {}, true},
      {"maxPlayers above the cap", Service::Rooms, "CreateRoom", {{"maxPlayers", 256}}, false},
      {"maxPlayers negative", Service::Rooms, "CreateRoom", {{"maxPlayers", -1}}, false},
      {"maxPlayers as text", Service::Rooms, "CreateRoom", {{"maxPlayers", "4"}}, false},
      {"isOpen as number", Service::Rooms, "CreateRoom", {{"isOpen", 1}}, false},
      {"empty name", Service::Rooms, "CreateRoom", {{"name", ""}}, false},
      {"property of fraction", Service::Rooms, "CreateRoom", {{"props", {{"x", 1.5}}}}, false},
      {"property of object", Service::Rooms, "CreateRoom", {{"props", {{"x", json::object{}}}}}, false},
      {"property key too long", Service::Rooms, "CreateRoom", {{"props", {{longKey, 1}}}}, false},
      {"property text too long",
       Service::Rooms,
       "CreateRoom",
       {{"props", {{"x", std::string(kMaxPropertyTextBytes + 1, 'x')}}}},
       false},
      {"lobby key not text", Service::Rooms, "CreateRoom", {{"lobbyProps", {1}}}, false},
      {"props not an object", Service::Rooms, "SetRoomProperties", {{"props", json::array{}}}, false},
      {"props missing", Service::Rooms, "SetRoomProperties", {}, false},
      {"null property deletes", Service::Rooms, "SetRoomProperties", {{"props", {{"x", nullptr}}}}, true},
      {"random with expectations",
       Service::Rooms,
       "JoinRandomRoom",
       {{"expected", {{"m", "ClassicTwoPlayer500"}}}, {"maxPlayers", 0}},
       true},
      {"timeout fraction", Service::Rooms, "SetBackgroundTimeout", {{"seconds", 0.2}}, true},
      {"timeout above the cap", Service::Rooms, "SetBackgroundTimeout", {{"seconds", 3600.5}}, false},
      {"timeout negative", Service::Rooms, "SetBackgroundTimeout", {{"seconds", -1}}, false},
      {"event at the top code", Service::Rooms, "RaiseEvent", {{"code", 255}, {"content", "x"}}, true},
      {"event int32 min", Service::Rooms, "RaiseEvent", {{"code", 0}, {"content", -2147483648LL}}, true},
      {"event below int32", Service::Rooms, "RaiseEvent", {{"code", 0}, {"content", -2147483649LL}}, false},
      {"event bool content", Service::Rooms, "RaiseEvent", {{"code", 0}, {"content", true}}, false},
      {"chat status", Service::Chat, "SetStatus", {{"status", 2}}, true},
      {"chat status with message", Service::Chat, "SetStatus", {{"status", 2}, {"message", "hi"}}, true},
      {"too many friends at once",
       Service::Chat,
       "AddFriends",
       {{"userIds", json::array(kMaxListEntries + 1, "u")}},
       false},
      {"friend id too long",
       Service::Chat,
       "AddFriends",
       {{"userIds", {std::string(kMaxIdBytes + 1, 'u')}}},
       false},
      {"private message", Service::Chat, "SendPrivateMessage", {{"to", "bob"}, {"message", ""}}, true},
      {"private message without recipient", Service::Chat, "SendPrivateMessage", {{"message", "x"}}, false},
  };
  for (const BodyCase& tc : cases) {
    SCOPED_TRACE(tc.what);
    const auto err = check(tc.service, tc.op, tc.body);
    EXPECT_EQ(!err, tc.accepted) << (err ? err->message : "");
    if (err) {
      EXPECT_EQ(err->code, ErrorCode::BadBody);
    }
  }
}

TEST(ProtocolOperations, RefusalsNameTheField) {
  const auto err = check(Service::Rooms, "JoinRoom", {{"name", 5}});
  ASSERT_TRUE(err);
  EXPECT_NE(err->message.find("\"name\""), std::string::npos);
  const auto missing = check(Service::Rooms, "JoinRoom", {});
  ASSERT_TRUE(missing);
  EXPECT_NE(missing->message.find("missing"), std::string::npos);
}

TEST(ProtocolOperations, PushAndReplyShapesDescribeWhatTheServerSends) {
  const PushSpec* event = findPush(Service::Rooms, "Event");
  EXPECT_FALSE(checkFields(event->body, {{"code", 50}, {"sender", 2}, {"content", "4;0"}}));
  EXPECT_TRUE(checkFields(event->body, {{"code", 50}, {"content", "4;0"}}));
  const OperationSpec* join = findOperation(Service::Rooms, "JoinRoom");
  const json::object joined{
      {"room",
       {{"name", "r"},
        {"maxPlayers", 4},
        {"isOpen", true},
        {"isVisible", true},
        {"props", json::object{}},
        {"lobbyProps", json::array{}}}},
      {"actor", 1},
      {"master", 1},
      {"players", json::array{json::object{{"actor", 1}, {"userId", "a"}, {"nickname", "a"}}}}};
  EXPECT_FALSE(checkFields(join->reply, joined));
}

TEST(ProtocolErrorCodes, NamesRoundTrip) {
  for (ErrorCode code :
       {ErrorCode::BadFrame, ErrorCode::RoomFull, ErrorCode::Internal, ErrorCode::LimitExceeded}) {
    EXPECT_EQ(parseErrorCode(errorCodeName(code)), code);
  }
  EXPECT_EQ(errorCodeName(ErrorCode::RoomNameTaken), "ROOM_NAME_TAKEN");
  EXPECT_FALSE(parseErrorCode("NOT_A_CODE"));
}

}  // namespace
}  // namespace protocol
