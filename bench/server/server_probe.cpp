#include "bench/server/server_probe.h"

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace bench {

// /proc/<pid>/task/<tid>/schedstat starts with the thread's time on a CPU in nanoseconds, where
// /proc/<pid>/stat counts clock ticks: at the few hundred milliseconds of CPU a light window takes,
// a tick would be percents of the figure. A thread that ends within a window takes its time along.
double ServerProbe::cpuSeconds() const {
  std::error_code ec;
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid_) + "/task";
  long double nanoseconds = 0;
  bool any = false;
  for (const auto& task : std::filesystem::directory_iterator(tasks, ec)) {
    std::ifstream in(task.path() / "schedstat");
    long long onCpu = -1;
    if (in >> onCpu && onCpu >= 0) {
      nanoseconds += static_cast<long double>(onCpu);
      any = true;
    }
  }
  return any ? static_cast<double>(nanoseconds / 1e9L) : -1.0;
}

std::int64_t ServerProbe::residentBytes() const {
  std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmRSS:", 0) != 0) continue;
    std::istringstream value(line.substr(6));
    long long kb = -1;
    value >> kb;
    return kb < 0 ? -1 : kb * 1024;
  }
  return -1;
}

bool ServerProbe::alive() const { return kill(pid_, 0) == 0; }

}  // namespace bench
