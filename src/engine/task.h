#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <utility>

namespace engine {

class Component;

// A game-loop task: a coroutine that runs on the main thread and suspends on
// waitSeconds, waitUntil and endOfFrame. It is owned by the component that
// started it (Component::startCoroutine) and destroyed with it.
class Task {
 public:
  struct promise_type {
    Component* owner = nullptr;
    Task get_return_object() {
      return Task{std::coroutine_handle<promise_type>::from_promise(*this)};
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }
  };

  Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Task& operator=(Task&& other) noexcept {
    if (this != &other) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  ~Task() {
    if (handle_) handle_.destroy();
  }
  std::coroutine_handle<promise_type> release() { return std::exchange(handle_, {}); }

 private:
  explicit Task(std::coroutine_handle<promise_type> h) : handle_(h) {}
  std::coroutine_handle<promise_type> handle_;
};

// Suspends the task for a number of game-clock seconds.
struct WaitSeconds {
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<Task::promise_type> h) const;
  void await_resume() const noexcept {}
};

// Suspends until pred() holds, checking it now and then every interval seconds.
struct WaitUntil {
  std::function<bool()> pred;
  double interval;
  bool await_ready() const { return pred(); }
  void await_suspend(std::coroutine_handle<Task::promise_type> h) const;
  void await_resume() const noexcept {}
};

// Suspends until the end of the current frame (after every update).
struct EndOfFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<Task::promise_type> h) const;
  void await_resume() const noexcept {}
};

inline WaitSeconds waitSeconds(double seconds) { return WaitSeconds{seconds}; }
inline WaitUntil waitUntil(std::function<bool()> pred, double interval) {
  return WaitUntil{std::move(pred), interval};
}
inline EndOfFrame endOfFrame() { return EndOfFrame{}; }

}  // namespace engine
