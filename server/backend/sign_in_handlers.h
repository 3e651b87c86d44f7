#pragma once

#include "server/backend/backend_context.h"
#include "server/backend/backend_reply.h"

namespace server {

// Handlers of sign-in, registration, recovery, social linking and room-service tokens.
// Each receives a body already checked against its row of the operation table.

BackendReply loginWithCustomId(BackendContext& context, const BackendRequest& request);
BackendReply registerWithEmail(BackendContext& context, const BackendRequest& request);
BackendReply loginWithEmail(BackendContext& context, const BackendRequest& request);
BackendReply sendAccountRecoveryEmail(BackendContext& context, const BackendRequest& request);
BackendReply resetPassword(BackendContext& context, const BackendRequest& request);
BackendReply loginWithSocialToken(BackendContext& context, const BackendRequest& request);
BackendReply linkSocialAccount(BackendContext& context, const BackendRequest& request);
BackendReply getRoomServiceToken(BackendContext& context, const BackendRequest& request);

}  // namespace server
