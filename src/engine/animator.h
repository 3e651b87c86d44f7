#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "engine/component.h"

namespace engine {

// Named animation states with a length; a state that ends calls its end
// callback (the animation event at its last frame) and the animator comes to rest.
class Animator : public Component {
 public:
  // Playback rate: 0.5 plays every state at half speed.
  double speed = 1.0;

  // Adds or replaces a state.
  void addState(std::string name, double length, std::function<void()> onEnd = {});
  // Plays a state from its start; false (and logged) for an unknown state.
  bool play(std::string_view name);
  void stop();
  bool isPlaying() const { return playing_ != nullptr; }
  // The playing state's name; empty at rest.
  std::string_view currentState() const { return playing_ ? std::string_view(playing_->first) : std::string_view(); }
  double stateTime() const { return elapsed_; }
  // Length of the playing state in seconds; 0 at rest.
  double stateLength() const;

  bool wantsUpdate() const override { return isPlaying(); }
  // Only play and stop change it, and they say so.
  bool reportsWantsUpdate() const override { return true; }
  bool quietUpdates() const override { return true; }
  double secondsToWork() const override;
  void Update(double deltaTime) override;

 private:
  struct State {
    double length;
    std::function<void()> onEnd;
  };
  std::map<std::string, State, std::less<>> states_;
  // The playing state's entry, null at rest: a map's entries stay where they are.
  const std::pair<const std::string, State>* playing_ = nullptr;
  double elapsed_ = 0;
  // A state played during a frame starts at that frame's time.
  std::uint64_t playedFrame_ = 0;
};

}  // namespace engine
