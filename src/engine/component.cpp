#include "engine/component.h"

#include <algorithm>

#include "engine/device.h"
#include "engine/game_object.h"

namespace engine {
namespace {
// Task wakes are scheduled under this name so that cancelling a component's
// named timed calls never touches its tasks, and the reverse.
constexpr std::string_view kTaskWake = "\x01task";
}  // namespace

Component::~Component() = default;

Device& Component::device() const { return object_->device(); }

// A hidden one is in none of the device's passes either way.
void Component::noteWantsUpdateChange(bool wants) {
  if (updater_ && object_->activeInHierarchy()) device().noteUpdaterChange(wants);
}

void Component::invoke(std::string_view methodName, double delay, std::function<void()> fn) {
  device().scheduler().schedule(this, methodName, delay, std::move(fn));
}

void Component::cancelInvoke(std::string_view methodName) {
  device().scheduler().cancel(this, methodName);
}

void Component::cancelAllInvokes() {
  // Task wakes are owned by tasks_, so they are left to stopAllCoroutines.
  device().scheduler().cancelAll(this);
}

bool Component::isInvoking(std::string_view methodName) const {
  return device().scheduler().isPending(this, methodName);
}

void Component::startCoroutine(Task task) {
  auto handle = task.release();
  if (!handle) return;
  handle.promise().owner = this;
  tasks_.push_back(handle);
  handle.resume();
  reapFinishedTasks();
}

void Component::stopAllCoroutines() {
  device().scheduler().cancelAll(&tasks_);
  for (auto h : tasks_) h.destroy();
  tasks_.clear();
}

void Component::reapFinishedTasks() {
  std::erase_if(tasks_, [](auto h) {
    if (!h.done()) return false;
    h.destroy();
    return true;
  });
}

// Resumes a suspended task if its owner still runs it (it may have been
// stopped between the wait being scheduled and becoming due).
struct TaskResumer {
  static void resume(Component* owner, std::coroutine_handle<Task::promise_type> h) {
    if (std::find(owner->tasks_.begin(), owner->tasks_.end(), h) == owner->tasks_.end()) return;
    h.resume();
    owner->reapFinishedTasks();
  }
  static Scheduler& scheduler(Component* owner) { return owner->device().scheduler(); }
  static const void* wakeOwner(Component* owner) { return &owner->tasks_; }
};

void WaitSeconds::await_suspend(std::coroutine_handle<Task::promise_type> h) const {
  Component* owner = h.promise().owner;
  TaskResumer::scheduler(owner).schedule(TaskResumer::wakeOwner(owner), kTaskWake, seconds,
                                         [owner, h] { TaskResumer::resume(owner, h); });
}

namespace {
void schedulePoll(Component* owner, std::coroutine_handle<Task::promise_type> h,
                  std::function<bool()> pred, double interval) {
  TaskResumer::scheduler(owner).schedule(
      TaskResumer::wakeOwner(owner), kTaskWake, interval,
      [owner, h, pred = std::move(pred), interval]() mutable {
        if (pred()) {
          TaskResumer::resume(owner, h);
        } else {
          schedulePoll(owner, h, std::move(pred), interval);
        }
      });
}
}  // namespace

void WaitUntil::await_suspend(std::coroutine_handle<Task::promise_type> h) const {
  schedulePoll(h.promise().owner, h, pred, interval);
}

void EndOfFrame::await_suspend(std::coroutine_handle<Task::promise_type> h) const {
  Component* owner = h.promise().owner;
  owner->device().addEndOfFrameWaiter(owner, [owner, h] { TaskResumer::resume(owner, h); });
}

}  // namespace engine
