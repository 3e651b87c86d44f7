#include "bench/server/core_probe.h"

#include <fstream>
#include <sstream>
#include <string>

namespace bench {

// A line "cpuN user nice system idle iowait irq softirq steal guest guest_nice" ("cpu" alone for
// the sum of all cores); guest time is already counted in user.
CoreProbe::Times CoreProbe::read() const {
  std::ifstream in("/proc/stat");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string label;
    fields >> label;
    if (label != label_) continue;
    double v[8] = {};
    for (double& f : v) fields >> f;
    Times t;
    t.busy = v[0] + v[1] + v[2] + v[5] + v[6];
    t.steal = v[7];
    t.total = t.busy + v[3] + v[4] + t.steal;
    return t;
  }
  return {};
}

}  // namespace bench
