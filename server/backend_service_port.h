#pragma once

#include "server/backend/backend_service.h"
#include "server/backend_port.h"

namespace server {

// The backend service as the front and the cores reach it.
class BackendServicePort : public BackendPort {
 public:
  explicit BackendServicePort(BackendService& service) : service_(service) {}

  BackendAnswer call(std::string_view op, const boost::json::object& body, std::string_view session) override;
  bool verifyRoomToken(std::string_view userId, std::string_view token, std::string* why) const override;

 private:
  BackendService& service_;
};

}  // namespace server
