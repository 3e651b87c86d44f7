#include "bench/server/worker.h"

namespace bench {

Worker::Worker() : guard_(io_.get_executor()), thread_([this] { io_.run(); }) {}

// Whatever is still queued is dropped with the loop; owners close their connections before this.
Worker::~Worker() {
  guard_.reset();
  io_.stop();
  thread_.join();
}

}  // namespace bench
