#include "server/deferred_sink.h"

#include <utility>

namespace server {

DeferredSink::DeferredSink(TimerQueue& timers, protocol::FrameSink& sink)
    : state_(std::make_shared<State>(State{&timers, &sink, {}, {}, std::nullopt})) {}

DeferredSink::~DeferredSink() {
  state_->sink = nullptr;
  state_->timers->cancel(state_->timer);
}

void DeferredSink::push(std::string frame) {
  if (state_->closed) return;
  state_->frames.push_back(std::move(frame));
  arm();
}

void DeferredSink::pushClosed(std::string reason) {
  if (state_->closed) return;
  state_->closed = std::move(reason);
  arm();
}

// The owner cancels a pending pass when it goes, so the pass may refer to it; a pointer keeps the
// timer's callback small enough to need no allocation of its own.
void DeferredSink::arm() {
  if (state_->timer != 0) return;
  state_->timer = state_->timers->schedule(TimerQueue::Duration::zero(), [this] { flush(state_); });
}

// The sink may destroy its connection, and with it the owner, from inside any callback; the loop
// holds the state alive and stops as soon as the owner is gone. Frames queued meanwhile wait for the
// next pass. The two buffers take turns, so that queueing a frame seldom allocates.
void DeferredSink::flush(std::shared_ptr<State> state) {
  state->timer = 0;
  std::vector<std::string> frames = std::move(state->spare);
  frames.swap(state->frames);
  for (std::string& frame : frames) {
    if (state->sink == nullptr) return;
    state->sink->onFrame(std::move(frame));
  }
  frames.clear();
  state->spare = std::move(frames);
  if (state->sink != nullptr && state->closed && !state->closedDelivered) {
    state->closedDelivered = true;
    state->sink->onClosed(*state->closed);
  }
}

}  // namespace server
