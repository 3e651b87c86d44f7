#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/component.h"
#include "engine/rect_transform.h"

namespace engine {

class Device;

// A named node of the scene tree: active flag, sibling order, rectangle and
// components. Children are owned by their parent, roots by the device.
class GameObject {
 public:
  GameObject(Device& device, std::string name, GameObject* parent);
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  // Identity and tree
  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  Device& device() const { return device_; }
  GameObject* parent() const { return parent_; }
  const std::vector<std::unique_ptr<GameObject>>& children() const { return children_; }
  // Creates a child drawn after its existing siblings.
  GameObject& addChild(std::string name);
  // The first direct child with that name, or nullptr.
  GameObject* child(std::string_view name) const;
  // Follows a "A/B/C" path of child names below this object; nullptr if absent.
  GameObject* findPath(std::string_view path) const;
  // Depth-first search of this subtree (this object included) by name.
  GameObject* findInTree(std::string_view name, bool activeOnly);
  // The names from the root down to this object, joined by "/".
  std::string path() const;

  // Sibling order: later siblings are drawn on top.
  void setAsLastSibling();
  int siblingIndex() const;

  // Active flags: an object shows only when it and all its ancestors are active.
  bool activeSelf() const { return active_; }
  bool activeInHierarchy() const { return shown_; }
  // Game code sets flags to what they already are more often than not.
  void setActive(bool active) {
    if (active_ != active) changeActive(active);
  }

  RectTransform& rect() { return rect_; }
  const RectTransform& rect() const { return rect_; }

  // Components: added components are awoken at once and started before the
  // next frame's updates.
  template <class T, class... Args>
  T& addComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *component;
    attach(std::move(component));
    return ref;
  }
  template <class T>
  T* getComponent() const {
    // The component is nearly always of exactly the type asked for, which a
    // type comparison finds without walking the class hierarchy.
    for (const auto& c : components_) {
      if constexpr (std::is_base_of_v<Component, T>) {
        const Component& component = *c;
        if (typeid(component) == typeid(T)) return static_cast<T*>(c.get());
      }
      if (auto* typed = dynamic_cast<T*>(c.get())) return typed;
    }
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Marks the object for destruction at the end of the frame.
  void destroy();
  bool destroyed() const { return destroyed_; }

 private:
  friend class Device;
  void attach(std::unique_ptr<Component> component);
  void changeActive(bool active);
  // Sets activeInHierarchy for this object and the active objects below it,
  // telling the device of the updaters and waiting components it moves.
  void setShown(bool shown);
  // Tells the components of this shown subtree that it is shown again.
  void notifyEnabled();
  void tearDown();
  // Drops destroyed descendants (their teardown runs in their destructors).
  void sweepDestroyed();

  Device& device_;
  std::string name_;
  GameObject* parent_;
  bool active_ = true;
  bool destroyed_ = false;
  // activeInHierarchy, kept by setActive for the whole subtree it changes:
  // asked every frame for every updater and button, it changes only now and then.
  bool shown_;
  RectTransform rect_;
  std::vector<std::unique_ptr<GameObject>> children_;
  std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace engine
