#include "engine/animator.h"

#include "engine/device.h"
#include "engine/game_object.h"
#include "engine/log.h"

namespace engine {

void Animator::addState(std::string name, double length, std::function<void()> onEnd) {
  states_[std::move(name)] = State{length, std::move(onEnd)};
}

bool Animator::play(std::string_view name) {
  if (!states_.contains(name)) {
    device().log().warn("Animator on " + gameObject().path() + " has no state " + std::string(name));
    return false;
  }
  current_ = std::string(name);
  elapsed_ = 0;
  playedFrame_ = device().frameCount();
  return true;
}

void Animator::stop() {
  current_.clear();
  elapsed_ = 0;
}

double Animator::stateLength() const {
  const auto it = states_.find(current_);
  return it == states_.end() ? 0.0 : it->second.length;
}

void Animator::Update(double deltaTime) {
  if (current_.empty() || playedFrame_ == device().frameCount()) return;
  elapsed_ += deltaTime * speed;
  const auto it = states_.find(current_);
  if (elapsed_ + 1e-9 < it->second.length) return;
  auto onEnd = it->second.onEnd;
  current_.clear();
  elapsed_ = 0;
  if (onEnd) onEnd();
}

}  // namespace engine
