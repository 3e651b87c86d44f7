#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "server/backend/backend_context.h"
#include "server/backend/backend_reply.h"

namespace server {

// The user-data key whose value the statistic of the same name always equals.
inline constexpr std::string_view kCoinsKey = "coinsLeaderboard";

// Handlers of user data, display names and statistics. Each receives a body already checked
// against its row of the operation table.

BackendReply getUserData(BackendContext& context, const BackendRequest& request);
BackendReply updateUserData(BackendContext& context, const BackendRequest& request);
BackendReply updateDisplayName(BackendContext& context, const BackendRequest& request);
BackendReply getPlayerStatistics(BackendContext& context, const BackendRequest& request);
BackendReply updatePlayerStatistics(BackendContext& context, const BackendRequest& request);
// The server's clock, for waits a player's own clock must not shorten.
BackendReply getServerTime(BackendContext& context, const BackendRequest& request);

// The number a plain decimal text stands for ("-" then digits); nullopt for anything else.
std::optional<std::int64_t> parseDecimal(std::string_view text);

}  // namespace server
