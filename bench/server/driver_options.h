#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace bench {

// What one run of the driver measures, from its command line.
struct DriverOptions {
  std::string scenario;    // "S1" to "S5"
  std::string summarize;   // a file of run lines to reduce to one line per scenario instead
  int port = 0;            // of the server under test, always on 127.0.0.1
  pid_t serverPid = 0;     // whose CPU time and memory are read
  int serverCore = -1;     // the core the server is pinned to, watched for other load; -1: none
  std::string serverName;  // the label of the run's server, e.g. "ludo-server" or "peer"
  int round = 1;
  bool quick = false;
  int threads = 0;  // 0: chosen from the cores
  std::string appId = "ludo-bench";
  std::string gameVersion = "bench-1";
  std::string userPrefix = "bench-";
  unsigned long long seed = 7;
  std::size_t maxClients = 0;  // 0: as many as the open-file limit allows
  std::string tokenCache;      // a file of room-service tokens to reuse and extend; none when empty
  std::size_t signIn = 0;      // instead of a scenario: sign this many accounts in, for the token cache
};

// The options, or nothing after printing why (or the usage) to stderr.
std::optional<DriverOptions> parseDriverOptions(int argc, char** argv);

}  // namespace bench
