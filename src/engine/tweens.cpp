#include "engine/tweens.h"

#include <algorithm>
#include <limits>

namespace engine {

Tweens::Id Tweens::start(const void* owner, Vec2 from, Vec2 to, double duration,
                         std::function<void(Vec2)> onUpdate, std::function<void()> onComplete) {
  const Id id = nextId_++;
  running_.push_back(Tween{id, owner, from, to, std::max(0.0, duration), 0, std::move(onUpdate),
                           std::move(onComplete), false, frame_});
  return id;
}

void Tweens::cancelAll(const void* owner) {
  for (auto& t : running_) {
    if (t.owner == owner) t.cancelled = true;
  }
}

void Tweens::tick(double dt) {
  // Callbacks may start or cancel tweens, so work on a snapshot of the ids.
  std::vector<Id>& ids = tickIds_;
  ids.clear();
  for (const auto& t : running_) ids.push_back(t.id);
  for (Id id : ids) {
    auto it = std::find_if(running_.begin(), running_.end(), [&](const Tween& t) { return t.id == id; });
    if (it == running_.end() || it->cancelled || it->startFrame == frame_) continue;
    it->elapsed += dt;
    const bool done = it->elapsed >= it->duration - 1e-9;
    const double t = done || it->duration <= 0 ? 1.0 : it->elapsed / it->duration;
    auto onUpdate = it->onUpdate;
    const Vec2 value = lerp(it->from, it->to, t);
    if (onUpdate) onUpdate(value);
    if (!done) continue;
    it = std::find_if(running_.begin(), running_.end(), [&](const Tween& tw) { return tw.id == id; });
    if (it == running_.end() || it->cancelled) continue;
    auto onComplete = std::move(it->onComplete);
    it->cancelled = true;
    if (onComplete) onComplete();
  }
  std::erase_if(running_, [](const Tween& t) { return t.cancelled; });
}

double Tweens::shortestRemaining() const {
  double best = std::numeric_limits<double>::infinity();
  for (const auto& t : running_) {
    if (!t.cancelled) best = std::min(best, t.duration - t.elapsed);
  }
  return best;
}

}  // namespace engine
