#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>

#include "server/timer_queue.h"

namespace server {

// Drives a timer queue on real time from an Asio loop: one steady timer set to the earliest due
// moment. The front also syncs the queue's clock before handing a frame to a core, so that cores
// read a current now().
class AsioTimerDriver {
 public:
  AsioTimerDriver(boost::asio::io_context& io, TimerQueue& timers);
  ~AsioTimerDriver();

  // Moves the queue's clock to the steady clock (running any timers now due) and returns it.
  TimerQueue::Duration sync();
  // Stops driving; pending timers stay pending.
  void stop();

 private:
  void arm();

  boost::asio::steady_timer timer_;
  TimerQueue& timers_;
  std::chrono::steady_clock::time_point start_;
  bool stopped_ = false;
  bool armed_ = false;
  std::chrono::steady_clock::time_point armedFor_;
};

}  // namespace server
