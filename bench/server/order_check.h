#pragma once

#include <cstdint>

#include "bench/server/window_metrics.h"

namespace bench {

// One receiver's view of one stream of sequence numbers (1, 2, 3, ...): anything but the next one is
// a fault of the relay.
struct OrderCheck {
  std::uint32_t last = 0;

  void see(std::uint32_t seq, WindowMetrics& metrics) {
    if (seq == last + 1) {
      last = seq;
    } else if (seq == last) {
      metrics.fault(&RunCounts::duplicates, "a relayed event arrived twice");
    } else if (seq < last) {
      metrics.fault(&RunCounts::reordered, "a relayed event arrived after a later one");
    } else {
      metrics.fault(&RunCounts::gaps, "relayed events are missing before a later one", seq - last - 1);
      last = seq;
    }
  }
};

}  // namespace bench
