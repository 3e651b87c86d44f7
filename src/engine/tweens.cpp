/*
 * Moves each tween by the frame's delta, reports its position and, at the end, its completion.
 * Finished and cancelled tweens share one mark and are swept after the loop, when newly started
 * ones join.
 */
#include "engine/tweens.h"

#include <algorithm>
#include <limits>

namespace engine {

Tweens::Id Tweens::start(const void* owner, Vec2 from, Vec2 to, double duration,
                         std::function<void(Vec2)> onUpdate, std::function<void()> onComplete) {
  const Id id = nextId_++;
  (ticking_ ? added_ : running_)
      .push_back(Tween{id, owner, from, to, std::max(0.0, duration), 0, std::move(onUpdate), std::move(onComplete),
                       false, frame_});
  return id;
}

void Tweens::cancelAll(const void* owner) {
  for (auto* tweens : {&running_, &added_})
    for (auto& t : *tweens)
      if (t.owner == owner) t.cancelled = true;
}

// Callbacks may cancel tweens (which only marks them) or start new ones
// (which wait in added_), so the tween at hand stays where it is.
std::size_t Tweens::tick(double dt) {
  if (running_.empty()) return 0;  // added_ fills only during a tick
  ticking_ = true;
  std::size_t completed = 0;
  for (Tween& t : running_) {
    if (t.cancelled || t.startFrame == frame_) continue;
    t.elapsed += dt;
    // The slack absorbs rounding: ten steps of 0.1 add up to just under 1.0, which would otherwise
    // cost another frame.
    const bool done = t.elapsed >= t.duration - 1e-9;
    const double at = done || t.duration <= 0 ? 1.0 : t.elapsed / t.duration;
    if (t.onUpdate) t.onUpdate(lerp(t.from, t.to, at));
    // onUpdate may have cancelled this very tween, which then must not complete.
    if (!done || t.cancelled) continue;
    auto onComplete = std::move(t.onComplete);
    // Marked before the callback runs, so shortestRemaining() called from there skips this tween.
    t.cancelled = true;
    ++completed;
    if (onComplete) onComplete();
  }
  ticking_ = false;
  std::erase_if(running_, [](const Tween& t) { return t.cancelled; });
  for (Tween& t : added_) running_.push_back(std::move(t));
  added_.clear();
  return completed;
}

double Tweens::shortestRemaining() const {
  double best = std::numeric_limits<double>::infinity();
  for (const auto* tweens : {&running_, &added_})
    for (const auto& t : *tweens)
      if (!t.cancelled) best = std::min(best, t.duration - t.elapsed);
  return best;
}

}  // namespace engine
