#pragma once

#include <memory>
#include <string>

#include "engine/component.h"
#include "engine/task.h"

namespace engine {
class GameObject;
class Image;
class Text;
}  // namespace engine

namespace account {

// One row of the friends or the leaderboard window: whose row it is and its online state. The
// row's own picture work (user data, download) runs here, so it stops when the row goes.
class PlayFabFriendScript : public engine::Component {
 public:
  // The friend's account id.
  std::string playfabID;
  engine::GameObject* statusIndicator = nullptr;
  engine::GameObject* statusIndicatorText = nullptr;

  // Wraps a service callback so that it does nothing once the row is gone.
  template <class F>
  auto whileAlive(F f) {
    return [weak = std::weak_ptr<char>(lifetime_), f = std::move(f)](auto&&... args) {
      if (!weak.expired()) f(std::forward<decltype(args)>(args)...);
    };
  }

 private:
  std::shared_ptr<char> lifetime_ = std::make_shared<char>();
};

}  // namespace account
