#pragma once

#include <coroutine>
#include <functional>
#include <string_view>
#include <vector>

#include "engine/task.h"

namespace engine {

class Device;
class GameObject;

// Base of every behaviour attached to a scene object. Owns its timed calls and
// tasks: they stop when the component is destroyed.
class Component {
 public:
  Component() = default;
  virtual ~Component();
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  GameObject& gameObject() const { return *object_; }
  Device& device() const;

  // Lifecycle, called by the device: Awake when added, Start once before the
  // first update, Update every frame while wantsUpdate(), OnDestroy at the end.
  virtual void Awake() {}
  virtual void Start() {}
  virtual void Update(double /*deltaTime*/) {}
  virtual void OnDestroy() {}
  // Called each time the object goes from hidden to shown (itself or an
  // ancestor set active); not for the object's first appearance.
  virtual void OnEnable() {}
  // Components that need per-frame updates say so; the rest let virtual time
  // jump between due moments. A class that keeps this base version never
  // updates: its first call marks it, and the device leaves it out of every
  // per-frame pass from then on.
  virtual bool wantsUpdate() const {
    keepsBaseWantsUpdate_ = true;
    return false;
  }
  bool keepsBaseWantsUpdate() const { return keepsBaseWantsUpdate_; }
  // True for a class whose Update only moves an animation on and calls
  // Device::noteWork when it does more (Device::workDone).
  virtual bool quietUpdates() const { return false; }
  // For a class with quiet updates: game seconds until its update next does
  // work (an animation state ends), so a device jumping over animations can
  // step straight there.
  virtual double secondsToWork() const { return 0; }
  // True for a class whose wantsUpdate changes only in its own calls, each
  // telling the device (noteWantsUpdateChange): the device then leaves it
  // out of its frames while it wants none.
  virtual bool reportsWantsUpdate() const { return false; }
  bool started() const { return started_; }

  // Timed calls by method name; a second schedule does not cancel the first.
  void invoke(std::string_view methodName, double delay, std::function<void()> fn);
  void cancelInvoke(std::string_view methodName);
  void cancelAllInvokes();
  bool isInvoking(std::string_view methodName) const;

  // Tasks: a coroutine owned by this component, started at once and resumed
  // by its waits; stopped (destroyed) with the component.
  void startCoroutine(Task task);
  void stopAllCoroutines();
  std::size_t runningCoroutines() const { return tasks_.size(); }

 protected:
  // For a class that reports it: wantsUpdate has just turned to `wants`.
  void noteWantsUpdateChange(bool wants);

 private:
  friend class GameObject;
  friend class Device;
  friend struct TaskResumer;
  void reapFinishedTasks();

  GameObject* object_ = nullptr;
  bool started_ = false;
  mutable bool keepsBaseWantsUpdate_ = false;
  bool updater_ = false;  // among the device's updaters
  bool reportsWants_ = false;  // reportsWantsUpdate, read at registration
  std::vector<std::coroutine_handle<Task::promise_type>> tasks_;
};

}  // namespace engine
