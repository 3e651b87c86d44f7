/*
 * Moves frames and close notices from a network thread to the main thread by posting them to the
 * device. Both begin and end raise the generation, so work posted for an older connection no
 * longer matches: begin gives 1, end makes it 2, the next begin gives 3.
 */
#include "services/main_thread_delivery.h"

#include "engine/device.h"

namespace services {

MainThreadDelivery::MainThreadDelivery(engine::Device& device) : device_(device) {}

MainThreadDelivery::~MainThreadDelivery() { end(); }

std::uint64_t MainThreadDelivery::begin(protocol::FrameSink& handler) {
  state_->handler = &handler;
  return ++state_->generation;
}

void MainThreadDelivery::end() {
  state_->handler = nullptr;
  ++state_->generation;
}

bool MainThreadDelivery::active() const { return state_->handler != nullptr; }

// The state is read only inside the posted work, on the main thread; the network thread only
// copies the pointer.
void MainThreadDelivery::frame(std::uint64_t generation, std::string frame) {
  device_.post([state = state_, generation, frame = std::move(frame)]() mutable {
    if (state->handler != nullptr && state->generation == generation)
      state->handler->onFrame(std::move(frame));
  });
}

void MainThreadDelivery::closed(std::uint64_t generation, std::string reason) {
  device_.post([state = state_, generation, reason = std::move(reason)]() mutable {
    if (state->handler == nullptr || state->generation != generation) return;
    protocol::FrameSink* handler = state->handler;
    // Cleared before the handler is told, so a connection it begins inside onClosed is not wiped
    // out afterwards.
    state->handler = nullptr;
    ++state->generation;
    handler->onClosed(std::move(reason));
  });
}

}  // namespace services
