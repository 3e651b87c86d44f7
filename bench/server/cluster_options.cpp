/*
 * Turns the command line into one ClusterOptions, or refuses it with a reason and the usage text
 * on stderr. The arguments are walked from left to right: bare switches are set on the spot, and a
 * flag with a value goes to apply, which finds the field it belongs to and has the text checked
 * for that field's type. What options demand of one another is checked once, after the last
 * argument, because flags may come in any order. Apart from readNumber, a helper that refuses has
 * already printed why, so its callers just pass the false up.
 */
#include "bench/server/cluster_options.h"

#include <charconv>
#include <iostream>
#include <string_view>

namespace bench {

namespace {

constexpr std::string_view kUsage = R"(usage:
  cluster_driver --ports P1,P2,.. --server-pids PID1,PID2,.. --server-cores C1,C2,.. --token-dir DIR [options]
  cluster_driver --summarize RUNS.jsonl

Drives S2 (Ludo tables) against the nodes listening on 127.0.0.1:P1, P2, ... through driver processes
of its own, each node's tables through its own processes, adding tables on every node in steps until
p99 passes the limit; prints one JSON line.
  --parts-per-node N         driver processes per node (default 2), each under the open-file limit
  --threads N                threads per driver process (default 2)
  --max-clients-per-node N   the ramp's cap per node (default 19800)
  --limit-ms X               the p99 the ramp looks for (default 5)
  --driver-cores-by-node A,B/C,D/..
                             node n's driver processes keep to the n-th set of cores (default: every
                             process on the coordinator's cores)
  --redis-pid PID            the shared Redis, whose CPU share is recorded with each window
  --setting TEXT             what the nodes share, recorded with the run
  --round N                  the round number to record (default 1)
  --quick                    two small steps with short windows
  --relay                    a table's creator connects to its node, the players who join it to the
                             next node, which relays them (on one node: no effect)
  --steps N1,N2,..           tables per node to measure instead of the ramp's own steps (e.g. one
                             step held for a profile)
  --window-ms N              each window's length (default 4000, 1500 with --quick)
  --spread                   each table sends its presence and chat at a moment of their periods of
                             its own (S2 sends those of all tables seated together at once)
  --user-prefix TEXT         custom ids are TEXT, the part's name, '-' and a number (default bench-)
  --app-id TEXT, --game-version TEXT, --seed N   as load_driver's
)";

// Returns false whatever the reason, so a check can print and refuse in a single return statement.
// It writes to stderr because stdout carries the run's JSON line.
bool fail(std::string_view why) {
  std::cerr << "cluster_driver: " << why << "\n" << kUsage;
  return false;
}

template <class T>
bool readNumber(std::string_view text, T& out) {
  // from_chars skips no blanks and takes no plus sign, and it reports a value too large for T as
  // an error.
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  // The second test demands that the whole text was used: "12x" parses as 12 but stops at the x
  // and is refused. Empty text already fails the first test.
  return ec == std::errc() && p == text.data() + text.size();
}

template <class T>
bool number(std::string_view flag, std::string_view value, T& out) {
  return readNumber(value, out) || fail(std::string(flag) + " needs a number");
}

// Unlike readNumber, stod signals bad or out-of-range text by throwing, so both kinds end in the
// catch and share the message below.
bool decimal(std::string_view flag, std::string_view value, double& out) {
  try {
    std::size_t used = 0;
    out = std::stod(std::string(value), &used);
    // The length test refuses "5ms", where stod stops after the 5. The comparison with 0 refuses
    // zero and negative values.
    if (used == value.size() && out > 0) return true;
  } catch (const std::exception&) {
  }
  return fail(std::string(flag) + " needs a positive number");
}

// A comma-separated list of numbers.
template <class T>
bool numbers(std::string_view flag, std::string_view value, std::vector<T>& out) {
  // A flag given twice replaces the earlier list instead of adding to it.
  out.clear();
  while (!value.empty()) {
    const std::size_t comma = value.find(',');
    T n{};
    // With no comma left, find gives npos and substr takes the rest. "7001,7002" yields 7001, then
    // 7002, and the emptied value ends the loop; in "1,,2" the empty middle piece is no number and
    // is refused.
    if (!readNumber(value.substr(0, comma), n)) return fail(std::string(flag) + " needs numbers separated by commas");
    out.push_back(n);
    value = comma == std::string_view::npos ? std::string_view() : value.substr(comma + 1);
  }
  return !out.empty() || fail(std::string(flag) + " needs at least one number");
}

// Sets of cores separated by slashes, each a comma-separated list.
bool coreSets(std::string_view flag, std::string_view value, std::vector<std::vector<int>>& out) {
  out.clear();
  while (!value.empty()) {
    const std::size_t slash = value.find('/');
    out.emplace_back();
    // The set is filled in place as the newest element: "2,3/4" gives {2,3} and {4}. An empty set,
    // as in "2//4", is refused by numbers, which has printed the reason by then, so nothing is
    // added here.
    if (!numbers(flag, value.substr(0, slash), out.back())) return false;
    value = slash == std::string_view::npos ? std::string_view() : value.substr(slash + 1);
  }
  return !out.empty() || fail(std::string(flag) + " needs at least one set of cores");
}

// Ties a flag to a pointer to a string member, so that one loop in apply can set any of these
// fields. A new text option needs just a row in the table.
struct TextOption {
  std::string_view flag;
  std::string ClusterOptions::*field;
};

// These values are taken as they stand. --part and --token-cache are not in the usage text because
// the coordinator passes them to the parts it starts.
constexpr TextOption kTextOptions[] = {
    {"--summarize", &ClusterOptions::summarize},     {"--token-dir", &ClusterOptions::tokenDir},
    {"--setting", &ClusterOptions::setting},         {"--user-prefix", &ClusterOptions::userPrefix},
    {"--app-id", &ClusterOptions::appId},            {"--game-version", &ClusterOptions::gameVersion},
    {"--part", &ClusterOptions::part},               {"--token-cache", &ClusterOptions::tokenCache},
};

// Stores one value in the field its flag names. The field's own type picks the template instance
// and with it the accepted range, so a negative --seed is refused by the parsing itself. When a
// flag is repeated the last value stands.
bool apply(ClusterOptions& o, std::string_view flag, std::string_view value) {
  for (const TextOption& option : kTextOptions) {
    if (option.flag != flag) continue;
    o.*option.field = value;
    return true;
  }
  if (flag == "--ports") return numbers(flag, value, o.ports);
  if (flag == "--server-pids") return numbers(flag, value, o.serverPids);
  if (flag == "--server-cores") return numbers(flag, value, o.serverCores);
  if (flag == "--driver-cores-by-node") return coreSets(flag, value, o.driverCoresByNode);
  if (flag == "--redis-pid") return number(flag, value, o.redisPid);
  if (flag == "--parts-per-node") return number(flag, value, o.partsPerNode);
  if (flag == "--max-clients-per-node") return number(flag, value, o.maxClientsPerNode);
  if (flag == "--limit-ms") return decimal(flag, value, o.limitMs);
  if (flag == "--round") return number(flag, value, o.round);
  if (flag == "--steps") return numbers(flag, value, o.steps);
  if (flag == "--window-ms") return number(flag, value, o.windowMs);
  if (flag == "--threads") return number(flag, value, o.threads);
  if (flag == "--seed") return number(flag, value, o.seed);
  if (flag == "--port") return number(flag, value, o.port);
  if (flag == "--join-port") return number(flag, value, o.joinPort);
  return fail("unknown option " + std::string(flag));
}

// Ports are kept as int so that 70000 can be read and refused here; the later cast to unsigned
// short would turn it into 4464.
bool validPort(int port) { return port > 0 && port <= 65535; }

// Checks the finished options for the mode they select. Reducing run lines needs nothing further,
// a part needs its port and token cache, and the coordinator needs its per-node lists to match.
// The order matters: a part has no --ports, so it must be settled before the coordinator's checks.
bool complete(const ClusterOptions& o) {
  if (!o.summarize.empty()) return true;
  if (o.threads < 1) return fail("--threads must be at least 1");
  if (!o.part.empty()) {
    // 0 stands for "same as --port", so it has to pass the range check.
    if (o.joinPort != 0 && !validPort(o.joinPort)) return fail("--join-port is out of range");
    return (validPort(o.port) && !o.tokenCache.empty()) || fail("a part needs --port and --token-cache");
  }
  for (const int port : o.ports) {
    if (!validPort(port)) return fail("--ports holds a port out of range");
  }
  // The ramp indexes all three lists with the same node number, so a shorter one would be read
  // past its end.
  if (o.ports.empty() || o.serverPids.size() != o.ports.size() || o.serverCores.size() != o.ports.size())
    return fail("--ports, --server-pids and --server-cores need one value per node");
  if (o.tokenDir.empty()) return fail("--token-dir is needed");
  // Extra sets are accepted, since the ramp reads no further than the number of nodes.
  if (!o.driverCoresByNode.empty() && o.driverCoresByNode.size() < o.ports.size())
    return fail("--driver-cores-by-node needs a set of cores for every node");
  // The ramp divides a node's rooms by this number, so zero must not get through.
  if (o.partsPerNode < 1) return fail("--parts-per-node must be at least 1");
  if (o.windowMs < 0) return fail("--window-ms must not be negative");
  for (const std::size_t rooms : o.steps) {
    if (rooms == 0) return fail("--steps must be positive");
  }
  return true;
}

}  // namespace

// The letter between the numbers keeps names distinct: node 1, part 12 is "n1p12" and node 11,
// part 2 is "n11p2".
std::string partName(std::size_t node, int k) {
  std::string name = "n";
  name += std::to_string(node);
  name += 'p';
  name += std::to_string(k);
  return name;
}

std::optional<ClusterOptions> parseClusterOptions(int argc, char** argv) {
  ClusterOptions o;
  for (int i = 1; i < argc; ++i) {
    const std::string_view flag = argv[i];
    if (flag == "--help" || flag == "-h") {
      std::cerr << kUsage;
      return std::nullopt;
    }
    // Switches must be recognised before the test for a following value, or one at the end of the
    // line would be refused for lacking a value.
    if (flag == "--quick" || flag == "--relay" || flag == "--spread") {
      (flag == "--quick" ? o.quick : flag == "--relay" ? o.relay : o.spread) = true;
      continue;
    }
    if (i + 1 >= argc) {
      fail(std::string(flag) + " needs a value");
      return std::nullopt;
    }
    // The next argument is consumed as the value even if it starts with dashes.
    if (!apply(o, flag, argv[++i])) return std::nullopt;
  }
  if (!complete(o)) return std::nullopt;
  return o;
}

}  // namespace bench
