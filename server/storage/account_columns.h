#pragma once

#include <string_view>

#include "server/storage/storage.h"

namespace server {

// The accounts table reads the same on every engine: these columns, in StoredAccount's order, with
// "none" stored as NULL and read back as an empty text.
inline constexpr std::string_view kAccountColumns =
    "SELECT id, COALESCE(custom_id, ''), COALESCE(email, ''), COALESCE(password_hash, ''), "
    "COALESCE(social_id, ''), COALESCE(display_name, ''), created_at FROM accounts ";

// The column an account is looked up by for an identity. Only these fixed names ever reach the
// query text; the value looked up is always a bound parameter.
std::string_view identityColumn(AccountIdentity identity);

}  // namespace server
