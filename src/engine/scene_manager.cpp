/*
 * Changes scenes in two steps: loadScene only records a known name, and applyPendingLoad later
 * clears the old objects and runs the builder.
 */
#include "engine/scene_manager.h"

#include "engine/device.h"
#include "engine/game_object.h"
#include "engine/log.h"

namespace engine {

void SceneManager::registerScene(std::string name, Builder builder) {
  builders_[std::move(name)] = std::move(builder);
}

bool SceneManager::hasScene(std::string_view name) const { return builders_.contains(name); }

bool SceneManager::loadScene(std::string name) {
  if (!hasScene(name)) {
    device_.log().error("Scene not registered: " + name);
    return false;
  }
  // A later request in the same frame replaces this one.
  pending_ = std::move(name);
  return true;
}

void SceneManager::applyPendingLoad() {
  if (!pending_) return;
  const std::string name = std::move(*pending_);
  // Cleared before the builder runs, so a loadScene call made inside it stays queued.
  pending_.reset();
  device_.unloadSceneObjects();
  GameObject& root = device_.createRoot(name);
  builders_.at(name)(device_, root);
  active_ = name;
  ++loads_;
  device_.startPending();
}

}  // namespace engine
