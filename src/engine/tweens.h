#pragma once

#include <cstddef>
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
  // Marks the start of a frame. Tweens started during a frame begin at that
  // frame's time, so none of the frame's delta belongs to them.
  void beginFrame() { ++frame_; }
  // Advances every running tween by dt; tweens started meanwhile wait a
  // frame. Returns how many completed.
  std::size_t tick(double dt);
  bool anyRunning() const { return !running_.empty() || !added_.empty(); }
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
    std::uint64_t startFrame;
  };
  std::vector<Tween> running_;
  // Tweens started by a tick's callbacks: they join running_ after the tick,
  // which so never moves a tween whose callback is running.
  std::vector<Tween> added_;
  bool ticking_ = false;
  Id nextId_ = 1;
  std::uint64_t frame_ = 0;
};

}  // namespace engine
