#pragma once

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace bench {

// What one run of the cluster driver does, from its command line. The coordinator drives S2 against
// one or several nodes through driver processes of its own (parts); a part is the same program
// started with --part.
struct ClusterOptions {
  std::string summarize;  // a file of run lines to reduce instead

  // The coordinator
  std::vector<int> ports;          // one per node, all on 127.0.0.1
  std::vector<pid_t> serverPids;   // the nodes' processes, in the order of ports
  std::vector<int> serverCores;    // the core each node is pinned to
  std::vector<std::vector<int>> driverCoresByNode;  // node n's parts keep to set n; none: the coordinator's
  pid_t redisPid = 0;              // whose CPU share is recorded too; 0: none
  int partsPerNode = 2;            // driver processes per node
  std::size_t maxClientsPerNode = 19800;
  double limitMs = 5.0;            // the p99 the ramp looks for
  std::string tokenDir;            // part P keeps its tokens in tokenDir/tokens-P
  std::string setting;             // a label for what the nodes share, recorded with the run
  int round = 1;
  bool quick = false;
  bool relay = false;  // the players who join a table come through the next node, which relays them
  std::vector<std::size_t> steps;  // tables per node to measure instead of the ramp's own steps
  int windowMs = 0;                // a window's length; 0: the ramp's own (4 s, 1.5 s with quick)

  // Both
  int threads = 2;  // per part
  std::string userPrefix = "bench-";
  std::string appId = "ludo-bench";
  std::string gameVersion = "bench-1";
  unsigned long long seed = 7;
  bool spread = false;  // each table's presence and chat at a moment of their periods of its own

  // A part
  std::string part;  // its name, e.g. "n1p0" (node 1, part 0): rooms and accounts carry it
  int port = 0;
  int joinPort = 0;  // the node the joining players connect to; 0: port
  std::string tokenCache;
};

// The options, or nothing after printing why (or the usage) to stderr.
std::optional<ClusterOptions> parseClusterOptions(int argc, char** argv);

// The name of node n's part k, which is also the middle of its accounts' custom ids and rooms'
// names: bench/server/cluster.sh signs the same accounts in.
std::string partName(std::size_t node, int k);

}  // namespace bench
