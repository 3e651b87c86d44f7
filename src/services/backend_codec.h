#pragma once

#include <boost/json/object.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "services/backend_types.h"

namespace services::backend_codec {

// Readers of the backend's reply bodies (docs/protocol-backend.md). The backend has no shape table
// on the client's side, so each reader checks what it takes: nothing when a field is missing or
// of the wrong type.

struct SignIn {
  SignInResult result;
  std::string sessionTicket;
};

std::optional<SignIn> readSignIn(const boost::json::object& body);
// Text values only; a value of another type makes the answer unreadable.
std::optional<UserData> readUserData(const boost::json::object& body);
std::optional<std::string> readDisplayName(const boost::json::object& body);
std::optional<std::vector<FriendEntry>> readFriends(const boost::json::object& body);
std::optional<std::vector<LeaderboardEntry>> readLeaderboard(const boost::json::object& body);
std::optional<RoomServiceToken> readToken(const boost::json::object& body);
// Unix seconds of the server's clock.
std::optional<std::int64_t> readServerTime(const boost::json::object& body);

}  // namespace services::backend_codec
