#pragma once

#include <string>

namespace services {

// Custom authentication values for the room and chat services: the account id as user id, the
// parameter "username" (the same id) and the parameter "Token" (the backend's room-service token).
struct CustomAuth {
  std::string userId;
  std::string username;
  std::string token;
};

}  // namespace services
