#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "protocol/endpoint.h"
#include "server/timer_queue.h"

namespace server {

// Hands frames to a client's sink on the next timer pass, never from inside the call that queued
// them: a sink may then call back into the services, or drop its connection, without pulling the
// ground from under a core that is still sending.
class DeferredSink {
 public:
  DeferredSink(TimerQueue& timers, protocol::FrameSink& sink);
  ~DeferredSink();
  DeferredSink(const DeferredSink&) = delete;
  DeferredSink& operator=(const DeferredSink&) = delete;

  // Queues one frame.
  void push(std::string frame);
  // Queues the end of the connection, after the frames already queued; later frames are dropped.
  void pushClosed(std::string reason);

 private:
  struct State {
    TimerQueue* timers;
    protocol::FrameSink* sink;  // null once the owner is gone
    std::vector<std::string> frames;
    std::vector<std::string> spare;  // the buffer of the last pass, kept for the next one
    std::optional<std::string> closed;
    bool closedDelivered = false;
    TimerQueue::TimerId timer = 0;
  };
  static void flush(std::shared_ptr<State> state);
  void arm();

  std::shared_ptr<State> state_;
};

}  // namespace server
