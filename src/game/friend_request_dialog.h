#pragma once

#include <optional>
#include <string>

#include "engine/component.h"

namespace engine {
class GameObject;
}

namespace game {

// The match screen's friend-request dialog: "<name> want to add you to
// Friends" with an accept and a dismiss control; accepting asks the backend
// to befriend the requester.
class FriendRequestDialog : public engine::Component {
 public:
  engine::GameObject* Window = nullptr;
  engine::GameObject* Message = nullptr;

  // Opens the dialog for a request from `id` shown as `name`; `room` is
  // empty for a friend request.
  void showInvitationDialog(const std::string& id, const std::string& name, const std::optional<std::string>& room);
  // The accept control: the backend friend request for the requester.
  void Accept();
  // The dismiss control.
  void Close();

  const std::string& requesterId() const { return requesterId_; }

 private:
  std::string requesterId_;
};

}  // namespace game
