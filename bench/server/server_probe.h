#pragma once

#include <sys/types.h>

#include <cstdint>

namespace bench {

// What the kernel says of the server process under test: its CPU time and resident memory.
class ServerProbe {
 public:
  explicit ServerProbe(pid_t pid) : pid_(pid) {}

  // Time on a CPU of every thread of the process, in seconds; negative when unreadable.
  double cpuSeconds() const;
  // VmRSS in bytes; negative when unreadable.
  std::int64_t residentBytes() const;
  bool alive() const;

 private:
  pid_t pid_;
};

}  // namespace bench
