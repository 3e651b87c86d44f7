/*
 * Turns the command line into a DriverOptions, or prints the reason and the usage to stderr and
 * returns nothing. parseDriverOptions walks the arguments in flag and value pairs and passes each
 * pair to apply, which stores text through a table and numbers through readNumber. Checks on what
 * a mode needs come after the loop, so the flags may stand in any order.
 */
#include "bench/server/driver_options.h"

#include <charconv>
#include <iostream>
#include <string_view>

namespace bench {

namespace {

constexpr std::string_view kUsage = R"(usage:
  load_driver --scenario S1|S2|S3|S4|S5 --port N --server-pid PID --server-name NAME [options]
  load_driver --sign-in N --port N --token-cache FILE
  load_driver --summarize RUNS.jsonl

Drives one scenario against the server listening on 127.0.0.1:N and prints one JSON line.
  --round N            the round number to record (default 1)
  --server-core N      the core the server is pinned to: its busy share is recorded with each window
  --quick              short windows and small loads (the --quick mode of run.sh)
  --threads N          driver threads (default: from the cores, at least 2)
  --app-id TEXT        application id sent with Authenticate (default ludo-bench)
  --game-version TEXT  game version sent with Authenticate (default bench-1)
  --user-prefix TEXT   custom ids are TEXT followed by a number (default bench-)
  --seed N             seed of the rooms' start offsets (default 7)
  --max-clients N      cap on simultaneous clients (default: the open-file limit less a margin)
  --token-cache FILE   reuse the room-service tokens in FILE and add new ones (keep it private)
  --sign-in N          sign in the accounts of N clients and keep their tokens, so that the runs that
                       measure find every token and no sign-in runs in the process they measure
)";

// The whole text must be a number that fits T: "12x", an empty text, a leading plus sign or a
// value out of range is refused, and so is "-5" when T is unsigned.
template <class T>
bool readNumber(std::string_view text, T& out) {
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && p == text.data() + text.size();
}

// Returns false so that a caller can report and refuse in one expression, as number does with its
// || operator.
bool fail(std::string_view why) {
  std::cerr << "load_driver: " << why << "\n" << kUsage;
  return false;
}

template <class T>
bool number(std::string_view flag, std::string_view value, T& out) {
  return readNumber(value, out) || fail(std::string(flag) + " needs a number");
}

struct TextOption {
  std::string_view flag;
  std::string DriverOptions::*field;
};

// A new text option needs only a row here and a line in the usage; apply finds the field through
// the member pointer.
constexpr TextOption kTextOptions[] = {
    {"--scenario", &DriverOptions::scenario},        {"--summarize", &DriverOptions::summarize},
    {"--server-name", &DriverOptions::serverName},   {"--app-id", &DriverOptions::appId},
    {"--game-version", &DriverOptions::gameVersion}, {"--user-prefix", &DriverOptions::userPrefix},
    {"--token-cache", &DriverOptions::tokenCache},
};

bool apply(DriverOptions& o, std::string_view flag, std::string_view value) {
  for (const TextOption& option : kTextOptions) {
    if (option.flag != flag) continue;
    o.*option.field = value;
    return true;
  }
  if (flag == "--port") return number(flag, value, o.port);
  if (flag == "--server-pid") return number(flag, value, o.serverPid);
  if (flag == "--server-core") return number(flag, value, o.serverCore);
  if (flag == "--round") return number(flag, value, o.round);
  if (flag == "--threads") return number(flag, value, o.threads);
  if (flag == "--seed") return number(flag, value, o.seed);
  if (flag == "--max-clients") return number(flag, value, o.maxClients);
  if (flag == "--sign-in") return number(flag, value, o.signIn);
  return fail("unknown option " + std::string(flag));
}

}  // namespace

std::optional<DriverOptions> parseDriverOptions(int argc, char** argv) {
  DriverOptions o;
  for (int i = 1; i < argc; ++i) {
    const std::string_view flag = argv[i];
    if (flag == "--help" || flag == "-h") {
      std::cerr << kUsage;
      return std::nullopt;
    }
    // Handled before the check for a following value, because this flag takes none and may be the
    // last argument.
    if (flag == "--quick") {
      o.quick = true;
      continue;
    }
    if (i + 1 >= argc) {
      fail(std::string(flag) + " needs a value");
      return std::nullopt;
    }
    if (!apply(o, flag, argv[++i])) return std::nullopt;
  }
  // The modes are tried in a fixed order: summarizing wins over signing in, and that over a
  // scenario. Each returns before the checks of the next, so summarizing needs no port and signing
  // in needs no server pid.
  if (!o.summarize.empty()) return o;
  if (o.signIn > 0) {
    if (o.port > 0 && o.port <= 65535 && !o.tokenCache.empty()) return o;
    fail("--sign-in needs --port and --token-cache");
    return std::nullopt;
  }
  if (o.scenario != "S1" && o.scenario != "S2" && o.scenario != "S3" && o.scenario != "S4" &&
      o.scenario != "S5") {
    fail("--scenario must be S1, S2, S3, S4 or S5");
    return std::nullopt;
  }
  // The number parser accepts whatever fits the field's type, so the port's range is checked here:
  // 70000 parses as an int but is refused.
  if (o.port <= 0 || o.port > 65535 || o.serverPid <= 0 || o.serverName.empty()) {
    fail("--port, --server-pid and --server-name are needed");
    return std::nullopt;
  }
  return o;
}

}  // namespace bench
