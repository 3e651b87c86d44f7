// ludo-sim: plays many matches between simulated phones and the in-process
// server on one virtual clock, and proves that every phone saw the same
// match: the same board after every move, the same finishing order, and
// coins paid by place.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/ludo_sim_match.h"
#include "engine/random.h"
#include "sim/allocator_settings.h"

namespace {

// The settings of a whole run. A field keeps its default when its option is not given, and matches
// is ignored once replay is set.
struct Run {
  int devices = 4;
  int matches = 100;
  std::uint64_t seed = 7;
  double maxLatency = 0.3;
  double jitter = 0.0;
  double leaveChance = 0.01;
  double timeoutChance = 0.03;
  std::optional<int> replay;  // the match of the run to replay, printing its course
  std::vector<match::MyGameMode> modes = {match::MyGameMode::Classic, match::MyGameMode::Quick};
};

std::optional<match::MyGameMode> modeNamed(const std::string& name) {
  if (name == "Classic") return match::MyGameMode::Classic;
  if (name == "Master") return match::MyGameMode::Master;
  if (name == "Quick") return match::MyGameMode::Quick;
  return std::nullopt;
}

void usage() {
  std::cerr << "usage: ludo-sim [--devices N (1..4)] [--matches M] [--seed S] [--max-latency SECONDS]\n"
               "                [--jitter SECONDS] [--leave P] [--timeout P] [--modes Classic,Quick,Master]\n"
               "                [--replay SEED:MATCH]\n";
}

// Returns nothing when the command line is wrong, which main answers with the usage text. Every
// option takes one value, so the loop reads arguments in pairs and a last option without its value
// is refused.
std::optional<Run> parse(int argc, char** argv) {
  Run run;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return std::nullopt;
    const std::string value = argv[++i];
    try {
      if (arg == "--devices") {
        run.devices = std::stoi(value);
      } else if (arg == "--matches") {
        run.matches = std::stoi(value);
      } else if (arg == "--seed") {
        run.seed = std::stoull(value);
      } else if (arg == "--max-latency") {
        run.maxLatency = std::stod(value);
      } else if (arg == "--jitter") {
        run.jitter = std::stod(value);
      } else if (arg == "--leave") {
        run.leaveChance = std::stod(value);
      } else if (arg == "--timeout") {
        run.timeoutChance = std::stod(value);
      } else if (arg == "--modes") {
        run.modes.clear();
        // A mode list is cut at its commas, and the end of the text counts as one more comma.
        // "Classic,Quick" is read at 0 and 8, and the loop ends when at is 14. An empty piece
        // names no mode and is refused, so modes is never left empty for matchOptions to index.
        for (std::size_t at = 0; at <= value.size();) {
          const std::size_t comma = std::min(value.find(',', at), value.size());
          const std::optional<match::MyGameMode> mode = modeNamed(value.substr(at, comma - at));
          if (!mode) return std::nullopt;
          run.modes.push_back(*mode);
          at = comma + 1;
        }
      } else if (arg == "--replay") {
        const auto colon = value.find(':');
        if (colon == std::string::npos) return std::nullopt;
        // The seed and match number are taken from one value: "7:12" gives seed 7 and match 12. A
        // later --seed would replace the seed again.
        run.seed = std::stoull(value.substr(0, colon));
        run.replay = std::stoi(value.substr(colon + 1));
      } else {
        return std::nullopt;
      }
    } catch (const std::exception&) {
      // The std::stoi family throws on text that is no number or is out of range, and both count
      // as a wrong command line.
      return std::nullopt;
    }
  }
  if (run.devices < 1 || run.devices > 4 || run.matches < 0 || run.maxLatency < 0 || run.jitter < 0) return std::nullopt;
  return run;
}

// Match m of a run: its table, rules, players and faults all follow from
// the run's seed and m, so one match replays alone.
app::SimMatch::Options matchOptions(const Run& run, int m) {
  // Seed 7 and match 12 give 7 * 1000003 + 12 = 7000033. The draws below share this one stream, so
  // adding, removing or reordering one changes the matches that existing seeds stand for.
  engine::Random draw(run.seed * 1000003 + static_cast<std::uint64_t>(m));
  app::SimMatch::Options o;
  o.seed = draw.next();
  o.seats = draw.range(0, 3) == 0 ? 2 : 4;
  o.type = o.seats == 2 ? match::MyGameType::TwoPlayer : match::MyGameType::FourPlayer;
  // Phones never outnumber seats: with three devices and a two-seat table the upper bound is 2.
  // Bots take the remaining seats.
  o.humans = draw.range(1, std::min(run.devices, o.seats));
  o.mode = run.modes[static_cast<std::size_t>(draw.range(0, static_cast<int>(run.modes.size()) - 1))];
  o.secondPlayerOnDiagonal = draw.range(0, 1) == 0;
  o.fee = 500;
  o.maxLatency = run.maxLatency;
  o.maxJitter = run.jitter;
  o.leaveChance = run.leaveChance;
  o.timeoutChance = run.timeoutChance;
  return o;
}

const char* modeName(match::MyGameMode mode) {
  switch (mode) {
    case match::MyGameMode::Classic: return "Classic";
    case match::MyGameMode::Master: return "Master";
    case match::MyGameMode::Quick: return "Quick";
  }
  return "?";
}

}  // namespace

extern "C" {
// The jemalloc allocator finds its settings through a global with exactly this name, so it needs C
// linkage and cannot move into the namespace.
const char* malloc_conf = sim::kAllocatorSettings;
}

int main(int argc, char** argv) {
  const std::optional<Run> run = parse(argc, argv);
  if (!run) {
    usage();
    return 2;
  }
  const std::clock_t start = std::clock();
  // A replay of 7:12 runs the loop for m = 12 alone, while a normal run goes from 0 to matches -
  // 1.
  const int first = run->replay.value_or(0);
  const int count = run->replay ? 1 : run->matches;
  long moves = 0;
  int divergences = 0;
  int unfinished = 0;
  int played = 0;
  for (int m = first; m < first + count; ++m) {
    app::SimMatch::Options options = matchOptions(*run, m);
    if (run->replay) {
      std::cout << "match " << run->seed << ":" << m << ": " << options.seats << " seats, " << options.humans
                << " phones, " << modeName(options.mode) << "\n";
      options.trace = [](const std::string& line) { std::cout << line << "\n"; };
    }
    app::SimMatch table(options);
    app::SimMatch::Result result;
    try {
      result = table.play();
    } catch (const std::exception& e) {
      // A failed set-up step is reported as a divergence, so it too stops the run and prints its
      // replay line.
      result.divergence = std::string("set-up failed: ") + e.what();
    }
    ++played;
    moves += result.movesChecked;
    if (!result.divergence.empty()) {
      ++divergences;
      std::cout << "match " << run->seed << ":" << m << " diverged: " << result.divergence << "\n"
                << "replay with: ludo-sim --replay " << run->seed << ":" << m << "\n";
      // The first divergence ends the run, so the total printed below is 0 or 1. An unfinished
      // match is only counted and the run goes on.
      break;
    }
    if (!result.completed) {
      ++unfinished;
      std::cout << "match " << run->seed << ":" << m << " did not finish in time\n";
    }
  }
  const double cpu = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
  std::printf("%d matches, %ld moves checked, %d divergences, %.2f s CPU\n", played, moves, divergences, cpu);
  // The exit status is 0 for a good run, 1 for a divergence or an unfinished match, and 2, above,
  // for a wrong command line.
  return divergences > 0 || unfinished > 0 ? 1 : 0;
}
