/*
 * Maps an account identity to the column that PostgresStorage::findAccountBy splices into its
 * WHERE clause, falling back to the primary key.
 */
#include "server/storage/account_columns.h"

namespace server {

std::string_view identityColumn(AccountIdentity identity) {
  switch (identity) {
    case AccountIdentity::CustomId:
      return "custom_id";
    case AccountIdentity::Email:
      return "email";
    case AccountIdentity::SocialId:
      return "social_id";
  }
  return "id";
}

}  // namespace server
