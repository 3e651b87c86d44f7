/*
 * Reads run lines from a file, groups them by setting and node count, and writes one JSON line per
 * setting. Within a group, steps takes the medians of each step over the rounds, and heldByMedian
 * walks them to the headline client count, which config hands back beside its JSON. Missing
 * figures travel as NaN and steps not reached as infinity until JSON is written. The maps keep
 * node counts and step sizes sorted, and both the walk and the ratios rely on that order.
 */
#include "bench/server/cluster_summary.h"

#include <algorithm>
#include <boost/json/array.hpp>
#include <boost/json/parse.hpp>
#include <cmath>
#include <fstream>
#include <iostream>
#include <map>
#include <vector>

#include "bench/server/json_line.h"

namespace bench {
namespace json = boost::json;

namespace {

constexpr double kRatioGoal = 2.7;
constexpr double kClientsGoal = 20000;
constexpr const char* kStepFigures[] = {"connections",      "p50_ms", "p99_ms", "server_cpu_share_max",
                                        "driver_cpu_share", "driver_lag_p99_ms", "redis_cpu_share",
                                        "deliveries_per_cpu_s", "machine_busy_share"};

using Runs = std::vector<json::object>;

// An absent member or a value that is not a number gives NaN, which median drops and which turns a
// ratio into null.
double number(const json::value* v) {
  if (v == nullptr) return NAN;
  if (v->is_double()) return v->get_double();
  if (v->is_int64()) return static_cast<double>(v->get_int64());
  if (v->is_uint64()) return static_cast<double>(v->get_uint64());
  return NAN;
}

// Takes a copy because it filters and sorts. NaN must go before the sort, as it has no place in an
// ordering, while infinity stays and sorts last: {40, NaN, 60} gives 50.
double median(std::vector<double> v) {
  v.erase(std::remove_if(v.begin(), v.end(), [](double x) { return std::isnan(x); }), v.end());
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

double rounded(double v) { return std::round(v * 1000.0) / 1000.0; }

// Per step (in the order of the longest ramp), the median over the rounds that reached it; its
// p99 over every round, where a round that stopped before the step counts as over any limit.
json::array steps(const Runs& runs) {
  std::map<std::size_t, std::vector<const json::object*>> byRooms;
  for (const json::object& run : runs) {
    for (const json::value& p : run.at("points").as_array())
      byRooms[static_cast<std::size_t>(number(p.as_object().if_contains("rooms_per_node")))].push_back(&p.as_object());
  }
  json::array out;
  for (const auto& [rooms, points] : byRooms) {
    json::object step{{"rooms_per_node", rooms}, {"rounds", points.size()}};
    for (const char* figure : kStepFigures) {
      std::vector<double> values;
      for (const json::object* p : points) values.push_back(number(p->if_contains(figure)));
      // Pads with infinity for the rounds that have no such step. Of three rounds, two with 40 and
      // 60 give a median of 60; if only one got there, the median is infinite and is stored as
      // null.
      if (std::string_view(figure) == "p99_ms") values.resize(runs.size(), INFINITY);
      const double m = median(values);
      if (!std::isnan(m)) step[figure] = std::isfinite(m) ? json::value(rounded(m)) : json::value(nullptr);
    }
    out.push_back(std::move(step));
  }
  return out;
}

// The clients of the largest step whose median p99 is under the limit, up to the first two steps in
// a row over it, as each ramp stops.
double heldByMedian(const json::array& steps, double limitMs) {
  double held = 0;
  int over = 0;
  for (const json::value& v : steps) {
    const json::object& step = v.as_object();
    const double p99 = step.at("p99_ms").is_null() ? INFINITY : number(&step.at("p99_ms"));
    // A single step over the limit is forgiven if the next is back under. With a limit of 100,
    // medians of 40, 120, 80, 130 and 150 give the third step's clients; a value equal to the
    // limit still passes.
    over = p99 > limitMs ? over + 1 : 0;
    if (over == 2) break;
    if (over == 0) held = number(step.if_contains("connections"));
  }
  return held;
}

// Sets medianClients but adds to faults, so the caller can sum faults over several groups. runs
// must not be empty, since front() supplies the node count and the limit.
json::object config(const Runs& runs, double& medianClients, std::uint64_t& faults) {
  json::array byRound, stopped, load;
  std::vector<double> maxima;
  for (const json::object& run : runs) {
    const double clients = run.contains("failed") ? NAN : number(run.if_contains("max_clients_p99_under_limit"));
    maxima.push_back(clients);
    byRound.push_back(std::isnan(clients) ? json::value(nullptr) : json::value(clients));
    stopped.push_back(run.contains("failed") ? run.at("failed") : run.at("ramp_stopped_by"));
    load.push_back(run.at("load_average_1m"));
    if (const json::value* order = run.if_contains("order")) {
      for (const auto& kv : order->as_object()) faults += static_cast<std::uint64_t>(number(&kv.value()));
    }
    faults += static_cast<std::uint64_t>(number(run.if_contains("errors")) + number(run.if_contains("closed")));
    if (run.contains("failed")) ++faults;
  }
  json::array byStep = steps(runs);
  medianClients = heldByMedian(byStep, number(runs.front().if_contains("p99_limit_ms")));
  return {{"nodes", runs.front().at("nodes")},
          {"rounds", runs.size()},
          {"max_clients_by_round", std::move(byRound)},
          {"max_clients_median_of_rounds", median(maxima)},
          {"max_clients_by_step_median", medianClients},
          {"ramp_stopped_by", std::move(stopped)},
          {"load_average_1m", std::move(load)},
          {"steps", std::move(byStep)}};
}

// Round r of the most nodes against round r of one node: they ran one after the other, on the
// host as it was then.
json::array ratiosByRound(const Runs& one, const Runs& most) {
  json::array out;
  // Rounds are paired by their order in the file, and those without a partner are dropped. A zero
  // or missing count for one node leaves no finite ratio, hence null.
  for (std::size_t r = 0; r < std::min(one.size(), most.size()); ++r) {
    const double ratio = number(most[r].if_contains("max_clients_p99_under_limit")) /
                         number(one[r].if_contains("max_clients_p99_under_limit"));
    out.push_back(std::isfinite(ratio) ? json::value(rounded(ratio)) : json::value(nullptr));
  }
  return out;
}

}  // namespace

int summarizeClusterRuns(const std::string& path, std::ostream& out) {
  std::ifstream in(path);
  if (!in) {
    std::cerr << "cluster_driver: cannot read " << path << "\n";
    return 1;
  }
  std::map<std::string, std::map<std::int64_t, Runs>> bySetting;  // setting, then node count
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) continue;
    json::value v = json::parse(line);
    json::object& run = v.as_object();
    // std::move is only a cast here: both keys have been read from run by the time push_back
    // empties it.
    bySetting[std::string(run.at("setting").as_string())][run.at("nodes").to_number<std::int64_t>()].push_back(
        std::move(run));
  }
  for (auto& [setting, byNodes] : bySetting) {
    json::array configs;
    std::uint64_t faults = 0;
    std::vector<double> medians;
    for (auto& [nodes, runs] : byNodes) {
      double m = NAN;
      configs.push_back(config(runs, m, faults));
      medians.push_back(m);
    }
    json::object line{{"summary", "S2 on nodes"}, {"setting", setting}, {"configs", std::move(configs)}, {"faults", faults}};
    // A ratio needs two node counts, the smaller being exactly 1; the sorted map puts one node
    // first and the most nodes last, and medians follows the same order.
    if (byNodes.size() >= 2 && byNodes.begin()->first == 1) {
      line["ratio_by_round"] = ratiosByRound(byNodes.begin()->second, byNodes.rbegin()->second);
      const double ratio = medians.back() / medians.front();
      line["ratio_to_one_node"] = std::isfinite(ratio) ? json::value(rounded(ratio)) : json::value(nullptr);
      // The key names repeat the values of kRatioGoal and kClientsGoal, so they must change
      // together. Exactly 20000 clients does not meet the second goal.
      line["goals"] = json::object{{"ratio_at_least_2.7", std::isfinite(ratio) && ratio >= kRatioGoal},
                                   {"over_20000_clients", medians.back() > kClientsGoal}};
    }
    out << jsonLine(line) << "\n";
  }
  return 0;
}

}  // namespace bench
