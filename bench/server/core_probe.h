#pragma once

#include <string>

namespace bench {

// How busy one CPU core, or the whole machine, was, from /proc/stat: tells whether the server had
// its core to itself (on a shared machine other processes may run there too), how much the
// hypervisor took, and how loaded the machine was.
class CoreProbe {
 public:
  struct Times {
    double busy = 0.0;   // user, nice, system, irq and softirq, in clock ticks
    double steal = 0.0;  // taken by the hypervisor
    double total = 0.0;  // everything, idle included
  };

  // One core (none when core is negative), or all of them.
  static CoreProbe core(int core) {
    return CoreProbe(core < 0 ? std::string() : "cpu" + std::to_string(core));
  }
  static CoreProbe machine() { return CoreProbe("cpu"); }

  bool enabled() const { return !label_.empty(); }
  // The counters now; all zero when they cannot be read.
  Times read() const;

 private:
  explicit CoreProbe(std::string label) : label_(std::move(label)) {}

  std::string label_;  // the line's first field in /proc/stat
};

}  // namespace bench
