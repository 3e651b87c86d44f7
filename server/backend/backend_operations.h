#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "server/backend/backend_context.h"
#include "server/backend/backend_reply.h"

namespace server {

// The shape of one body field, checked before any handler runs.
enum class FieldKind {
  Text,           // a string without control characters; min..max bytes
  Bool,           // true or false
  Integer,        // a whole number in min..max
  TextList,       // an array of min..max Text entries of 1..64 bytes
  UserData,       // an object of min..max keys (Text, 1..64 bytes) to string values
  StatisticList,  // an array of min..max {"statisticName": Text, "value": Integer}
};

struct FieldRule {
  std::string_view name;
  FieldKind kind;
  bool required;
  std::int64_t min;
  std::int64_t max;
  std::string_view errorCode = backend_error::kBadBody;
};

// Who may call an operation.
enum class Access {
  Public,    // no session: sign-in, registration, recovery
  SignedIn,  // any valid session
  Owner,     // a valid session; a "playerId" field, when sent, must be the caller's own id
};

using OperationHandler = BackendReply (*)(BackendContext&, const BackendRequest&);

struct BackendOperation {
  std::string_view name;
  Access access;
  std::vector<FieldRule> fields;
  OperationHandler handler;
};

// The one table of backend operations, in the order docs/protocol-backend.md lists them.
const std::vector<BackendOperation>& backendOperations();
// The operation of that name, or nullptr.
const BackendOperation* findOperation(std::string_view name);

}  // namespace server
