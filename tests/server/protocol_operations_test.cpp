// The operations table: every body is checked against its shape, field by field.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "protocol/limits.h"
#include "protocol/operations.h"

namespace protocol {
namespace {

namespace json = boost::json;

// Looks op up in the service's own table and checks body against the entry found, returning an
// empty optional when the body fits. The op must be in that table, since the entry is dereferenced
// straight after the lookup. EXPECT_NE is used because gtest's ASSERT macros need a function that
// returns void.
std::optional<Error> check(Service service, std::string_view op, const json::object& body) {
  const OperationSpec* spec = findOperation(service, op);
  EXPECT_NE(spec, nullptr) << op;
  return checkRequest(*spec, body);
}

// The per-service tests loop over this list, so a service left out of it gets no uniqueness or id
// checks.
constexpr Service kServices[] = {Service::Rooms, Service::Chat, Service::Backend};

TEST(ProtocolOperations, NamesAreUniquePerService) {
  for (Service service : kServices) {
    // A fresh set for each service: the same name may stand in two tables, as Authenticate does
    // for Rooms and Chat, but not twice in one.
    std::set<std::string> seen;
    for (const OperationSpec& spec : operations(service)) {
      EXPECT_EQ(spec.service, service) << spec.name;
      // insert reports false in second when the name is already in the set, which is how a
      // duplicate shows up.
      EXPECT_TRUE(seen.insert(std::string(spec.name)).second) << spec.name;
    }
  }
  // Lookups stay within one service: JoinLobby is a Rooms operation and SetStatus a Chat one, so
  // asking another service for them gives null rather than the other table's entry.
  EXPECT_EQ(findOperation(Service::Chat, "JoinLobby"), nullptr);
  EXPECT_EQ(findOperation(Service::Backend, "Authenticate"), nullptr);
  EXPECT_EQ(findOperation(Service::Rooms, "SetStatus"), nullptr);
  EXPECT_NE(findPush(Service::Rooms, "Event"), nullptr);
  EXPECT_EQ(findPush(Service::Chat, "Event"), nullptr);
}

struct BodyCase {
  const char* what;
  Service service;
  const char* op;
  json::object body;
  // False asks for a refusal with BadBody, not just any error.
  bool accepted;
};

TEST(ProtocolOperations, BodiesAreCheckedAgainstTheirShape) {
  // One byte over the key limit, so the case fails on length alone; the property text, friend list
  // and friend id cases below go over their limits by one in the same way.
  const std::string longKey(kMaxPropertyKeyBytes + 1, 'k');
  // Several cases sit on either side of a boundary: content -2147483648 fits and -2147483649 does
  // not, and 0.2 seconds fits while 3600.5 and -1 do not. In Boost.JSON a braced list becomes an
  // object when each element is a pair starting with a string, and an array otherwise, so {{"pc",
  // 500}, ...} is an object while {"pc", "rt"} is an array of two texts.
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
    // An empty err means the body was accepted, so !err is compared with the expectation; on a
    // mismatch the refusal's message, if there is one, is printed.
    EXPECT_EQ(!err, tc.accepted) << (err ? err->message : "");
    if (err) {
      EXPECT_EQ(err->code, ErrorCode::BadBody);
    }
  }
}

TEST(ProtocolOperations, RefusalsNameTheField) {
  // The name is present but of the wrong kind, so the message has to quote the field. The empty
  // body below takes the other path, where a required field is absent. CreateRoom, by contrast,
  // accepts a body without a name.
  const auto err = check(Service::Rooms, "JoinRoom", {{"name", 5}});
  ASSERT_TRUE(err);
  EXPECT_NE(err->message.find("\"name\""), std::string::npos);
  const auto missing = check(Service::Rooms, "JoinRoom", {});
  ASSERT_TRUE(missing);
  EXPECT_NE(missing->message.find("missing"), std::string::npos);
}

// A body with several faults is refused for the first by the shape's order, whatever the order of
// the body's own fields; an unknown field comes before any.
TEST(ProtocolOperations, TheFaultNamedIsTheShapesFirst) {
  const PushSpec* event = findPush(Service::Rooms, "Event");
  struct Case {
    json::object body;
    // The beginning of the expected message; what follows it, such as the allowed range, is not
    // compared.
    std::string named;
  };
  // The shape's order is code, sender, content. In the first case content and sender are both
  // wrong and content comes first in the body, yet sender is named. In the second all three are
  // wrong and code wins. In the last, sender 0 is a fault too, but the unknown field is reported
  // ahead of it although it stands at the end of the body.
  const std::vector<Case> cases = {
      {{{"content", json::array{}}, {"sender", 0}, {"code", 50}}, "\"sender\" must be an integer"},
      {{{"content", json::array{}}, {"code", 300}, {"sender", 0}}, "\"code\" must be an integer"},
      {{{"content", 1}, {"sender", 2}}, "\"code\" is missing"},
      {{{"sender", 0}, {"code", 50}, {"content", 1}, {"extra", 1}}, "unknown field"},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(json::serialize(tc.body));
    const auto err = checkFields(event->body, tc.body);
    ASSERT_TRUE(err);
    // rfind with position 0 can match only at the very start, so this is a starts-with test: it
    // gives 0 on a match and npos otherwise.
    EXPECT_EQ(err->message.rfind(tc.named, 0), 0u) << err->message;
  }
}

TEST(ProtocolOperations, PushAndReplyShapesDescribeWhatTheServerSends) {
  const PushSpec* event = findPush(Service::Rooms, "Event");
  EXPECT_FALSE(checkFields(event->body, {{"code", 50}, {"sender", 2}, {"content", "4;0"}}));
  // The same push without its sender is refused, so a sender is required in what the server sends.
  EXPECT_TRUE(checkFields(event->body, {{"code", 50}, {"content", "4;0"}}));
  const OperationSpec* join = findOperation(Service::Rooms, "JoinRoom");
  // A reply with nesting: room is an object with its own fields and players a list of objects.
  // Empty props and lobbyProps still have to be present as an object and an array of the right
  // kind.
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
  EXPECT_FALSE(checkReply(*join, joined));
}

// A name found once leads to the entry its id names: what servers bind their handlers to and what
// clients send by id.
TEST(ProtocolOperations, ANameFoundLeadsToTheEntryOfItsId) {
  for (Service service : kServices) {
    const auto table = operations(service);
    for (std::size_t i = 0; i < table.size(); ++i) {
      // Ids are positions in the table, counted from 0 without gaps, so an entry that is moved or
      // inserted needs the ids after it to follow.
      EXPECT_EQ(table[i].id, i) << table[i].name;
      // Addresses are compared, not contents: the lookup has to point into the same storage that
      // operations() exposes, and a copy of the entry would fail.
      EXPECT_EQ(findOperation(service, table[i].name), &table[i]);
    }
    for (const PushSpec& spec : pushes(service))
      EXPECT_EQ(findPush(service, spec.name), &pushes(service)[spec.id]);
  }
  struct Row {
    // A reference to the table's own entry, reached through the enum value. An enumerator that has
    // drifted from its entry shows up as a different name or access level.
    const OperationSpec& spec;
    Service service;
    std::string_view name;
    Access access;
  };
  const Row rows[] = {
      {operation(RoomsOp::Authenticate), Service::Rooms, "Authenticate", Access::Public},
      {operation(RoomsOp::SetBackground), Service::Rooms, "SetBackground", Access::SignedIn},
      {operation(ChatOp::Authenticate), Service::Chat, "Authenticate", Access::Public},
      {operation(ChatOp::RemoveFriends), Service::Chat, "RemoveFriends", Access::SignedIn},
      {operation(BackendOp::LoginWithCustomID), Service::Backend, "LoginWithCustomID", Access::Public},
      {operation(BackendOp::GetUserData), Service::Backend, "GetUserData", Access::SignedIn},
      {operation(BackendOp::UpdateUserData), Service::Backend, "UpdateUserData", Access::Owner},
      {operation(BackendOp::GetLeaderboardAroundPlayer), Service::Backend, "GetLeaderboardAroundPlayer",
       Access::SignedIn},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(row.spec.service, row.service) << row.name;
    EXPECT_EQ(row.spec.name, row.name);
    EXPECT_EQ(row.spec.access, row.access) << row.name;
  }
  // Pushes are reached by enum value as well, and here their names are checked the same way.
  EXPECT_EQ(push(RoomsPush::Event).name, "Event");
  EXPECT_EQ(push(ChatPush::PrivateMessage).name, "PrivateMessage");
  EXPECT_EQ(servicePath(Service::Backend), "/backend");
}

// Rooms and chat refuse what the table does not name; the backend ignores it (a body may carry its
// session), caps user-data texts by its setting, and refuses some fields with codes of their own.
TEST(ProtocolOperations, EachServiceReadsBodiesByItsOwnRules) {
  struct Row {
    const char* what;
    const OperationSpec& op;
    json::object body;
    // Passed to checkRequest as the setting's cap on user-data texts: with 10, a value of 10 bytes
    // fits and one of 11 is refused with LimitExceeded.
    std::size_t maxMapTextBytes;
    // Empty when the body must be accepted, otherwise the exact code expected. Backend refusals
    // are not all BadBody: a short e-mail, a short password and an oversized value each have their
    // own code.
    std::optional<ErrorCode> refusal;
  };
  const Row rows[] = {
      {"rooms: unknown field", operation(RoomsOp::JoinLobby), {{"x", 1}}, 0, ErrorCode::BadBody},
      {"chat: unknown field", operation(ChatOp::SetStatus), {{"status", 1}, {"x", 1}}, 0, ErrorCode::BadBody},
      {"backend: unknown field", operation(BackendOp::GetFriendsList), {{"session", "t"}}, 0, std::nullopt},
      {"backend: control character",
       operation(BackendOp::LoginWithCustomID),
       {{"customId", "a\tb"}},
       0,
       ErrorCode::BadBody},
      {"rooms: control character is text", operation(RoomsOp::JoinRoom), {{"name", "a\tb"}}, 0, std::nullopt},
      {"backend: e-mail too short",
       operation(BackendOp::RegisterWithEmail),
       {{"email", "a"}, {"password", "secret"}},
       0,
       ErrorCode::InvalidEmailAddress},
      {"backend: password too short",
       operation(BackendOp::ResetPassword),
       {{"recoveryCode", "c"}, {"password", "short"}},
       0,
       ErrorCode::InvalidPassword},
      {"backend: value within the setting",
       operation(BackendOp::UpdateUserData),
       {{"data", {{"k", std::string(10, 'v')}}}},
       10,
       std::nullopt},
      {"backend: value over the setting",
       operation(BackendOp::UpdateUserData),
       {{"data", {{"k", std::string(11, 'v')}}}},
       10,
       ErrorCode::LimitExceeded},
      {"backend: value over the table's cap",
       operation(BackendOp::UpdateUserData),
       {{"data", {{"k", std::string(10001, 'v')}}}},
       0,
       ErrorCode::LimitExceeded},
      {"backend: value not a text",
       operation(BackendOp::UpdateUserData),
       {{"data", {{"k", 1}}}},
       0,
       ErrorCode::BadBody},
      {"backend: statistics entry",
       operation(BackendOp::UpdatePlayerStatistics),
       {{"statistics", {json::object{{"statisticName", "s"}, {"value", -5}}}}},
       0,
       std::nullopt},
      {"backend: no statistics",
       operation(BackendOp::UpdatePlayerStatistics),
       {{"statistics", json::array{}}},
       0,
       ErrorCode::BadBody},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const auto err = checkRequest(row.op, row.body, row.maxMapTextBytes);
    // ASSERT rather than EXPECT, because the code comparison below dereferences row.refusal and so
    // needs both optionals to agree. A mismatch ends the test there, leaving later rows unrun.
    ASSERT_EQ(err.has_value(), row.refusal.has_value()) << (err ? err->message : "");
    if (err) {
      EXPECT_EQ(err->code, *row.refusal) << err->message;
    }
  }
}

TEST(ProtocolErrorCodes, NamesRoundTrip) {
  // The set holds views, not copies, so the names given by errorCodeName must outlive the calls
  // that return them.
  std::set<std::string_view> names;
  // Walks the enum by number from 0, so the codes must be contiguous and TooManyAttempts the last.
  // A code added after it is not covered until this bound moves.
  for (int i = 0; i <= static_cast<int>(ErrorCode::TooManyAttempts); ++i) {
    const auto code = static_cast<ErrorCode>(i);
    EXPECT_EQ(parseErrorCode(errorCodeName(code)), code) << i;
    // Two codes sharing one name would fail here, even where the name parses back to one of them.
    EXPECT_TRUE(names.insert(errorCodeName(code)).second) << errorCodeName(code);
  }
  // Fixes one spelling outright, since a name changed for both writing and parsing would still
  // round-trip. An unknown name must parse to nothing rather than to some default code.
  EXPECT_EQ(errorCodeName(ErrorCode::RoomNameTaken), "ROOM_NAME_TAKEN");
  EXPECT_FALSE(parseErrorCode("NOT_A_CODE"));
}

}  // namespace
}  // namespace protocol
