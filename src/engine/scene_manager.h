#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class Device;
class GameObject;

// Scenes registered by name with a builder. A load takes effect at the end of
// the frame: the scene's objects go (except those kept across loads), the new
// scene's root object is built and its components start.
class SceneManager {
 public:
  using Builder = std::function<void(Device&, GameObject& root)>;

  explicit SceneManager(Device& device) : device_(device) {}

  void registerScene(std::string name, Builder builder);
  bool hasScene(std::string_view name) const;
  // Asks for a scene change at the end of this frame; false for an unknown scene.
  bool loadScene(std::string name);
  const std::string& activeScene() const { return active_; }
  int loadsCompleted() const { return loads_; }

  // Called by the device at the end of a frame.
  void applyPendingLoad();

 private:
  Device& device_;
  std::map<std::string, Builder, std::less<>> builders_;
  std::optional<std::string> pending_;
  std::string active_;
  int loads_ = 0;
};

}  // namespace engine
