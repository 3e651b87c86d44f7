/*
 * Runs one state at a time, adding up scaled frame time until its length is reached; play and stop
 * report when the need for updates changes.
 */
#include "engine/animator.h"

#include <algorithm>
#include <limits>

#include "engine/device.h"
#include "engine/game_object.h"
#include "engine/log.h"

namespace engine {

void Animator::addState(std::string name, double length, std::function<void()> onEnd) {
  // Replacing the playing state assigns into the same map entry, so playing_ stays valid and the
  // new length applies at once.
  states_[std::move(name)] = State{length, std::move(onEnd)};
}

bool Animator::play(std::string_view name) {
  const auto state = states_.find(name);
  if (state == states_.end()) {
    device().log().warn("Animator on " + gameObject().path() + " has no state " + std::string(name));
    return false;
  }
  const bool wasPlaying = isPlaying();
  playing_ = &*state;
  elapsed_ = 0;
  playedFrame_ = device().frameCount();
  if (!wasPlaying) noteWantsUpdateChange(true);
  return true;
}

void Animator::stop() {
  const bool wasPlaying = isPlaying();
  playing_ = nullptr;
  elapsed_ = 0;
  if (wasPlaying) noteWantsUpdateChange(false);
}

double Animator::stateLength() const { return playing_ ? playing_->second.length : 0.0; }

double Animator::secondsToWork() const {
  if (!playing_ || speed <= 0) return std::numeric_limits<double>::infinity();
  // With length 2, elapsed 0.5 and speed 0.5, 3 seconds remain.
  return std::max(0.0, playing_->second.length - elapsed_) / speed;
}

void Animator::Update(double deltaTime) {
  if (!playing_ || playedFrame_ == device().frameCount()) return;
  elapsed_ += deltaTime * speed;
  // The tolerance keeps rounding in the summed time from costing an extra frame.
  if (elapsed_ + 1e-9 < playing_->second.length) return;
  // Copied first because stop clears playing_; run last so the callback can play another state
  // without stop cancelling it.
  auto onEnd = playing_->second.onEnd;
  stop();
  device().noteWork();
  if (onEnd) onEnd();
}

}  // namespace engine
