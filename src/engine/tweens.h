#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/vec.h"

namespace engine {

// Linear 2D tweens advanced by frame time. Each carries an owner so that a
// destroyed component's tweens stop with it.
class Tweens {
 public:
  using Id = std::uint64_t;

  // Moves a value from `from` to `to` over `duration` seconds, calling
  // onUpdate every frame with the current value and onComplete once at the end.
  Id start(const void* owner, Vec2 from, Vec2 to, double duration,
           std::function<void(Vec2)> onUpdate, std::function<void()> onComplete);
  void cancelAll(const void* owner);
  // Advances every running tween by dt; tweens started meanwhile wait a frame.
  void tick(double dt);
  bool anyRunning() const { return !running_.empty(); }
  // Seconds until the earliest running tween completes.
  double shortestRemaining() const;

 private:
  struct Tween {
    Id id;
    const void* owner;
    Vec2 from, to;
    double duration, elapsed = 0;
    std::function<void(Vec2)> onUpdate;
    std::function<void()> onComplete;
    bool cancelled = false;
  };
  std::vector<Tween> running_;
  Id nextId_ = 1;
};

}  // namespace engine
