#pragma once

#include "server/backend/backend_context.h"
#include "server/backend/backend_reply.h"

namespace server {

// Handlers of friend lists and leaderboards. Each receives a body already checked against its
// row of the operation table.

BackendReply getFriendsList(BackendContext& context, const BackendRequest& request);
BackendReply addFriend(BackendContext& context, const BackendRequest& request);
BackendReply removeFriend(BackendContext& context, const BackendRequest& request);
BackendReply getLeaderboard(BackendContext& context, const BackendRequest& request);
BackendReply getLeaderboardAroundPlayer(BackendContext& context, const BackendRequest& request);

}  // namespace server
