#pragma once

#include <algorithm>
#include <array>
#include <span>
#include <vector>

namespace services {

// The listeners of one service. Several components register (the room's event handlers of the
// lobby, the board and the chat bubbles); a listener may add or remove listeners, itself included,
// from inside a notification: a removed one is not called again, an added one hears from the next
// notification on.
template <class Listener>
class ListenerList {
 public:
  // Registers a listener once; adding it again changes nothing.
  void add(Listener& listener) {
    if (std::find(listeners_.begin(), listeners_.end(), &listener) == listeners_.end()) {
      listeners_.push_back(&listener);
    }
  }
  // Unregisters a listener; unknown listeners are ignored.
  void remove(Listener& listener) { removals_ += std::erase(listeners_, &listener); }
  bool contains(const Listener& listener) const {
    return std::find(listeners_.begin(), listeners_.end(), &listener) != listeners_.end();
  }
  std::size_t size() const { return listeners_.size(); }

  // Calls fn(listener) for each listener registered when the notification began and still registered.
  // The usual few listeners are copied to the stack: a notification runs for every room event.
  template <class Fn>
  void notify(Fn&& fn) {
    if (listeners_.size() <= kInlineListeners) {
      std::array<Listener*, kInlineListeners> snapshot;
      std::copy(listeners_.begin(), listeners_.end(), snapshot.begin());
      return callStillRegistered(std::span(snapshot.data(), listeners_.size()), fn);
    }
    const std::vector<Listener*> snapshot = listeners_;
    callStillRegistered(std::span(snapshot), fn);
  }

 private:
  static constexpr std::size_t kInlineListeners = 8;

  // Until a listener is removed, every one of the snapshot is still registered: only then is each
  // looked for.
  template <class Fn>
  void callStillRegistered(std::span<Listener* const> snapshot, Fn& fn) {
    const std::size_t removalsBefore = removals_;
    for (Listener* listener : snapshot) {
      if (removals_ == removalsBefore || contains(*listener)) fn(*listener);
    }
  }

  std::vector<Listener*> listeners_;
  std::size_t removals_ = 0;  // listeners removed so far
};

}  // namespace services
