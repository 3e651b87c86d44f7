// load_driver: drives one bench scenario against a server on 127.0.0.1 and prints one JSON line
// (see README.md); with --summarize, reduces such lines to one per scenario.

#include <sys/resource.h>

#include <algorithm>
#include <boost/asio/ip/address_v4.hpp>
#include <iostream>
#include <thread>

#include "bench/server/driver_options.h"
#include "bench/server/json_line.h"
#include "bench/server/run_summary.h"
#include "bench/server/scenarios.h"

namespace {

constexpr std::size_t kSpareFiles = 200;  // sign-in connections, the loop's own descriptors, logs

// Lifts the soft open-file limit to the hard one; returns the limit in force.
std::size_t raiseFileLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1024;
  if (limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
    getrlimit(RLIMIT_NOFILE, &limit);
  }
  return static_cast<std::size_t>(limit.rlim_cur);
}

// The server has a core of its own; the driver takes from the rest two to four threads. More threads
// only wake more often: on loopback the server pays for waking the receiving thread.
int defaultThreads() {
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(cores - 2, 2, 4);
}

}  // namespace

int main(int argc, char** argv) {
  auto options = bench::parseDriverOptions(argc, argv);
  if (!options) return 2;
  if (!options->summarize.empty()) return bench::summarizeRuns(options->summarize, std::cout);

  const std::size_t files = raiseFileLimit();
  const std::size_t cap = files > kSpareFiles ? files - kSpareFiles : 0;
  options->maxClients = options->maxClients == 0 ? cap : std::min(options->maxClients, cap);
  if (options->threads <= 0) options->threads = defaultThreads();

  bench::Target target;
  target.endpoint = {boost::asio::ip::address_v4::loopback(), static_cast<unsigned short>(options->port)};
  target.host = "127.0.0.1:" + std::to_string(options->port);
  target.appId = options->appId;
  target.gameVersion = options->gameVersion;
  bench::TokenCache tokens;
  if (!options->tokenCache.empty()) tokens.load(options->tokenCache);
  bench::Fleet::Options fleet;
  fleet.threads = options->threads;
  fleet.userPrefix = options->userPrefix;
  fleet.tokens = options->tokenCache.empty() ? nullptr : &tokens;

  boost::json::object record;
  if (options->signIn > 0) record = bench::signInAccounts(*options, target, fleet, options->signIn);
  if (options->scenario == "S1") record = bench::runEchoCeiling(*options, target, fleet);
  if (options->scenario == "S2") record = bench::runLudoRooms(*options, target, fleet);
  if (options->scenario == "S3") record = bench::runIdleClients(*options, target, fleet);
  if (options->scenario == "S4") record = bench::runFlooder(*options, target, fleet);
  if (options->scenario == "S5") record = bench::runUnauthenticatedChurn(*options, target);
  if (!options->tokenCache.empty() && !tokens.save(options->tokenCache)) {
    std::cerr << "load_driver: cannot write " << options->tokenCache << "\n";
  }
  std::cout << bench::jsonLine(record) << std::endl;
  return record.contains("failed") ? 1 : 0;
}
