#pragma once

namespace bench {

// How busy one CPU core was, from /proc/stat: tells whether the server had its core to itself (on
// a shared machine other processes may run there too) and how much the hypervisor took.
class CoreProbe {
 public:
  struct Times {
    double busy = 0.0;   // user, nice, system, irq and softirq, in clock ticks
    double steal = 0.0;  // taken by the hypervisor
    double total = 0.0;  // everything, idle included
  };

  explicit CoreProbe(int core) : core_(core) {}

  bool enabled() const { return core_ >= 0; }
  // The core's counters now; all zero when they cannot be read.
  Times read() const;

 private:
  int core_;
};

}  // namespace bench
