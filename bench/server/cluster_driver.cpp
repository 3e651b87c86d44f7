// cluster_driver: drives S2 against one or several ludo-server nodes through driver processes of its
// own and prints one JSON line per run (see README.md); with --part it is one of those processes,
// with --summarize it reduces run lines. Started by bench/server/cluster.sh.

#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>

#include "bench/server/cluster_options.h"
#include "bench/server/cluster_part.h"
#include "bench/server/cluster_ramp.h"
#include "bench/server/cluster_summary.h"
#include "bench/server/json_line.h"

namespace {

// Lifts the soft open-file limit to the hard one, for this process and the parts it starts.
void raiseFileLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace

int main(int argc, char** argv) {
  const auto options = bench::parseClusterOptions(argc, argv);
  if (!options) return 2;
  if (!options->summarize.empty()) return bench::summarizeClusterRuns(options->summarize, std::cout);
  raiseFileLimit();
  if (!options->part.empty()) return bench::runClusterPart(*options);
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) {
    std::cerr << "cluster_driver: cannot find its own program\n";
    return 1;
  }
  const boost::json::object record = bench::runClusterRamp(*options, self.string());
  std::cout << bench::jsonLine(record) << std::endl;
  return record.contains("failed") ? 1 : 0;
}
