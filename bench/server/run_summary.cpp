/*
 * Reads a file of run records, one JSON object per line, and writes one summary line per scenario.
 * Runs are grouped by scenario and server; each point becomes the median over the rounds, and from
 * the medians come the ratios to the peer and the verdicts on the goals. Faults are summed
 * instead, so one bad round stays visible. Points keep the order of the first round throughout,
 * and the ramp figures rely on it to find the last step.
 */
#include "bench/server/run_summary.h"

#include <algorithm>
#include <boost/json/parse.hpp>
#include <boost/json/value.hpp>
#include <cmath>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <vector>

#include "bench/server/json_line.h"

namespace bench {
namespace json = boost::json;

namespace {

// These must match the "server" field of the run records. Runs under another name still get their
// round count and faults, but no medians or ratios.
constexpr std::string_view kServer = "ludo-server";
constexpr std::string_view kPeer = "peer";
// ludo_scenario.cpp has a constant of its own for the same test; if the two differ, the ramp and
// the summary judge the same point differently.
constexpr double kSharedCoreMargin = 0.1;  // core busy share above the server's own share

using Runs = std::vector<json::object>;                     // one server's rounds of one scenario
using Scenario = std::map<std::string, Runs, std::less<>>;  // by server

// Takes a copy, as it sorts. The list must not be empty; callers check that first. For 1, 2, 3, 10
// the result is 2.5, the mean of the middle two.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

double rounded(double v) { return std::round(v * 1000.0) / 1000.0; }

// Takes the null that if_contains gives for a missing key, so lookups can be passed straight in.
// Strings, booleans and JSON null count as no number.
std::optional<double> number(const json::value* v) {
  if (v == nullptr) return std::nullopt;
  if (v->is_double()) return v->get_double();
  if (v->is_int64()) return static_cast<double>(v->get_int64());
  if (v->is_uint64()) return static_cast<double>(v->get_uint64());
  return std::nullopt;
}

// The result points into `run` and is valid only while that object lives unchanged. The first
// point with the label wins.
const json::object* pointOf(const json::object& run, std::string_view label) {
  const json::value* points = run.if_contains("points");
  if (points == nullptr || !points->is_array()) return nullptr;
  for (const json::value& p : points->get_array()) {
    const json::value* l = p.is_object() ? p.get_object().if_contains("label") : nullptr;
    if (l != nullptr && l->is_string() && l->get_string() == label) return &p.get_object();
  }
  return nullptr;
}

// Labels of the points every round has, in the order of the first round.
std::vector<std::string> commonLabels(const Runs& runs) {
  // If one ramp stopped after 500 rooms and the first round went on to 1000, only the steps up to
  // 500 remain. medianPoint relies on this: it uses each round's point without checking that it
  // exists.
  std::vector<std::string> labels;
  if (runs.empty()) return labels;
  const json::value* points = runs.front().if_contains("points");
  if (points == nullptr || !points->is_array()) return labels;
  for (const json::value& p : points->get_array()) {
    const std::string label(p.get_object().at("label").get_string());
    const bool everywhere =
        std::all_of(runs.begin(), runs.end(), [&](const json::object& r) { return pointOf(r, label); });
    if (everywhere) labels.push_back(label);
  }
  return labels;
}

// The median of every numeric field of one point over the rounds.
// A window in which other processes kept the server's core busy says more about them than about
// the server.
bool sharedCore(const json::object& point) {
  // Without both figures the point counts as not shared, so rounds that did not watch the core are
  // kept.
  const auto busy = number(point.if_contains("server_core_busy_share"));
  const auto own = number(point.if_contains("server_cpu_share"));
  return busy && own && *busy - *own > kSharedCoreMargin;
}

// The median of every numeric field of one point over the rounds whose server had its core to
// itself, or over all rounds when none had.
json::object medianPoint(const Runs& runs, const std::string& label) {
  std::vector<const json::object*> points;
  for (const json::object& r : runs) {
    if (!sharedCore(*pointOf(r, label))) points.push_back(pointOf(r, label));
  }
  // Counted before the fallback below. One shared round of three gives 2 used and 1 shared; three
  // of three give 3 used and 3 shared.
  const std::size_t shared = runs.size() - points.size();
  if (points.empty()) {
    for (const json::object& r : runs) points.push_back(pointOf(r, label));
  }
  json::object out;
  // The first used round decides which fields are looked at, and in what order.
  for (const auto& kv : *points.front()) {
    std::vector<double> values;
    for (const json::object* p : points) {
      if (auto v = number(p->if_contains(kv.key()))) values.push_back(*v);
    }
    // A number must be present in every used round, so a field such as "remeasured", written only
    // for some points, is dropped unless all have it. A null in one round drops the field too.
    // Strings are taken from the first used round.
    if (values.size() == points.size())
      out[kv.key()] = rounded(median(values));
    else if (kv.value().is_string())
      out[kv.key()] = kv.value();
  }
  out["rounds_used"] = points.size();
  out["rounds_with_shared_core"] = shared;
  return out;
}

double medianField(const Runs& runs, std::string_view key) {
  std::vector<double> values;
  // A round without the field counts as 0, so a run that failed early pulls the median down: 14000
  // and a missing value give 7000.
  for (const json::object& r : runs) values.push_back(number(r.if_contains(key)).value_or(0.0));
  return values.empty() ? 0.0 : median(values);
}

// Windows measured again because other processes took the server's core while p99 was over the limit.
double remeasured(const Runs& runs) {
  // A sum over every point of every round, shared or not, including steps that not all rounds
  // reached.
  double n = 0;
  for (const json::object& r : runs) {
    const json::value* points = r.if_contains("points");
    if (points == nullptr || !points->is_array()) continue;
    for (const json::value& p : points->get_array()) {
      if (p.is_object()) n += number(p.get_object().if_contains("remeasured")).value_or(0);
    }
  }
  return n;
}

json::object faults(const Runs& runs) {
  double gaps = 0, duplicates = 0, reordered = 0, undelivered = 0, errors = 0, closed = 0;
  int failed = 0;
  for (const json::object& r : runs) {
    if (const json::value* o = r.if_contains("order"); o != nullptr && o->is_object()) {
      gaps += number(o->get_object().if_contains("gaps")).value_or(0);
      duplicates += number(o->get_object().if_contains("duplicates")).value_or(0);
      reordered += number(o->get_object().if_contains("reordered")).value_or(0);
      undelivered += number(o->get_object().if_contains("undelivered")).value_or(0);
    }
    errors += number(r.if_contains("errors")).value_or(0);
    closed += number(r.if_contains("closed")).value_or(0);
    // The mere presence of "failed" counts; its text names the step and is not read here.
    failed += r.contains("failed") ? 1 : 0;
  }
  return {
      {"gaps", gaps},     {"duplicates", duplicates}, {"reordered", reordered}, {"undelivered", undelivered},
      {"errors", errors}, {"closed", closed},         {"failed_runs", failed}};
}

// What the flooder sent and how often it was dropped, the median of each count over the rounds.
json::object floodMedians(const Runs& runs) {
  json::object out;
  if (runs.empty() || !runs.front().contains("flood")) return out;
  // The first round decides which counts appear. Unlike in medianPoint, a count missing from some
  // rounds is still given, as the median of the rounds that have it.
  for (const auto& kv : runs.front().at("flood").as_object()) {
    std::vector<double> values;
    for (const json::object& r : runs) {
      const json::value* flood = r.if_contains("flood");
      if (flood == nullptr || !flood->is_object()) continue;
      if (auto v = number(flood->get_object().if_contains(kv.key()))) values.push_back(*v);
    }
    if (!values.empty()) out[kv.key()] = rounded(median(values));
  }
  return out;
}

json::object medians(const Runs& runs) {
  json::object out;
  // A JSON object keeps the order of insertion, so the labels stay in ramp order. The loops below
  // that keep the last match depend on this.
  for (const std::string& label : commonLabels(runs)) out[label] = medianPoint(runs, label);
  return out;
}

std::optional<double> field(const json::object& points, std::string_view label, std::string_view key) {
  // A missing point, a missing key and a value that is not a number all give nothing, so callers
  // need only one check.
  const json::value* p = points.if_contains(label);
  return p != nullptr && p->is_object() ? number(p->get_object().if_contains(key)) : std::nullopt;
}

// server / peer for each point both have, of the figures where a ratio means something.
json::object ratios(const json::object& server, const json::object& peer) {
  json::object out;
  for (const auto& kv : server) {
    json::object r;
    // Above 1 is better for the server in the first figure, below 1 in the other two: 30000
    // deliveries against 12000 give 2.5.
    for (std::string_view key : {"deliveries_per_cpu_s", "rss_per_conn_bytes", "p99_ms"}) {
      const auto a = field(server, kv.key(), key);
      const auto b = field(peer, kv.key(), key);
      if (a && b && *b != 0.0) r[key] = rounded(*a / *b);
    }
    // A point with no usable ratio is left out altogether, so a loop over the ratios meets only
    // points both servers have.
    if (!r.empty()) out[kv.key()] = std::move(r);
  }
  return out;
}

// The ramp's figures: the largest step both servers sustained is where their costs compare.
void addRampFigures(json::object& line, const Scenario& s, const json::object& server,
                    const json::object& peer) {
  std::string shared;
  for (const auto& kv : server) {
    const auto a = field(server, kv.key(), "p99_ms");
    const auto b = field(peer, kv.key(), "p99_ms");
    // Each later match replaces the earlier one. If the server holds 50 ms up to 4000 rooms and
    // the peer up to 2000, the label for 2000 remains. A missing p99 on either side rules the step
    // out.
    if (a && b && *a <= 50.0 && *b <= 50.0) shared = kv.key();
  }
  line["compared_at"] = shared;
  // Goes over the servers found in the file, so the field names follow the names in the records.
  for (const auto& [name, runs] : s) {
    // The median of what each round sustained by itself, which can differ from the step found
    // above from the median points.
    line[name + "_max_clients_p99_under_50ms"] = medianField(runs, "max_clients_p99_under_50ms");
    line[name + "_windows_remeasured_on_a_shared_core"] = remeasured(runs);
    json::array stops;
    // One reason per round, in file order; a round that ended before the ramp has none, so the
    // list can be shorter than the number of rounds.
    for (const json::object& r : runs) {
      if (const json::value* why = r.if_contains("ramp_stopped_by")) stops.push_back(*why);
    }
    line[name + "_ramp_stopped_by"] = std::move(stops);
  }
}

// The last step of a ramp whose median p99 stayed within 50 ms.
std::string topSustained(const json::object& points) {
  std::string top;
  for (const auto& kv : points) {
    // The huge default makes a step without a p99 fail the test.
    if (field(points, kv.key(), "p99_ms").value_or(1e9) <= 50.0) top = kv.key();
  }
  return top;
}

// The goal is judged at equal load; the ratio of each server at its own largest sustained load is
// given beside it, since both relay more cheaply when busier.
json::object rampGoals(const json::object& server, const json::object& peer, const json::object& ratio,
                       const json::object& line, const Runs& serverRuns) {
  json::object g;
  // Written by addRampFigures, which therefore has to run on the same line first.
  const json::value* at = line.if_contains("compared_at");
  const std::string label = at != nullptr && at->is_string() ? std::string(at->get_string()) : "";
  const auto r = field(ratio, label, "deliveries_per_cpu_s");
  const std::string serverTop = topSustained(server);
  const std::string peerTop = topSustained(peer);
  // The two tops can be different steps, so this ratio compares unequal loads and does not decide
  // the goal.
  const auto a = field(server, serverTop, "deliveries_per_cpu_s");
  const auto b = field(peer, peerTop, "deliveries_per_cpu_s");
  g["deliveries_per_cpu_s_2x_peer"] =
      json::object{{"at", label},
                   {"ratio", r.value_or(0)},
                   {"met", r && *r >= 2.0},
                   {"each_at_own_top", json::object{{"ludo-server", serverTop},
                                                    {"peer", peerTop},
                                                    {"ratio", a && b && *b > 0 ? rounded(*a / *b) : 0.0}}}};
  // Every step both servers held, not only the largest.
  json::array steps;
  // Starts true and would stay so with no step to judge; the test of the label below keeps an
  // empty list from counting as met.
  bool everyStep = true;
  for (const auto& kv : server) {
    const auto ra = field(ratio, kv.key(), "deliveries_per_cpu_s");
    const auto pa = field(server, kv.key(), "p99_ms");
    const auto pb = field(peer, kv.key(), "p99_ms");
    // A step counts only if both servers stayed within 50 ms there; one that only one of them held
    // is passed over, not failed.
    if (!ra || !pa || !pb || *pa > 50.0 || *pb > 50.0) continue;
    steps.push_back(json::object{{"at", kv.key()}, {"ratio", *ra}});
    everyStep = everyStep && *ra >= 2.0;
  }
  g["deliveries_per_cpu_s_2x_peer_at_every_shared_step"] =
      json::object{{"steps", std::move(steps)}, {"met", everyStep && !label.empty()}};
  // The light steps: up to 1,000 tables, judged on the server's part of the latency (from the
  // driver's actual send), with the driver's own lateness and the whole beside it.
  json::array light;
  // Same pattern: true until a step fails, and met only if at least one light step was judged.
  bool fast = true;
  for (const auto& kv : server) {
    const auto rooms = field(server, kv.key(), "rooms");
    const auto p50 = field(server, kv.key(), "from_send_p50_ms");
    if (!rooms || !p50 || *rooms > 1000) continue;
    light.push_back(
        json::object{{"at", kv.key()},
                     {"from_send_p50_ms", *p50},
                     {"driver_lag_p50_ms", field(server, kv.key(), "driver_lag_p50_ms").value_or(0)},
                     {"p50_ms", field(server, kv.key(), "p50_ms").value_or(0)}});
    // Strictly below: a median of exactly 0.2 ms fails.
    fast = fast && *p50 < 0.2;
  }
  const bool met = fast && !light.empty();
  g["p50_under_0.2ms_up_to_1000_rooms"] =
      json::object{{"judged_on", "from_send_p50_ms"}, {"steps", std::move(light)}, {"met", met}};
  std::string top;
  // The last step all rounds reached, whether or not it stayed within 50 ms, unlike topSustained.
  for (const auto& kv : server) top = kv.key();
  const double clients = field(server, top, "connections").value_or(0);
  const double p99 = field(server, top, "p99_ms").value_or(0);
  // With the room mix of ludo_tables.h, 5000 rooms hold 17500 clients and 6000 hold 21000, so a
  // full ramp has to reach the 6000 step. The client cap is given beside it to show whether the
  // run was allowed that many.
  g["20000_clients_p99_under_5ms"] = json::object{{"at", top},
                                                  {"clients", clients},
                                                  {"p99_ms", p99},
                                                  {"client_cap", medianField(serverRuns, "client_cap")},
                                                  {"met", clients >= 20000 && p99 < 5.0}};
  return g;
}

json::object goals(std::string_view scenario, const json::object& server, const json::object& peer,
                   const json::object& ratio, const json::object& line, const Runs& serverRuns) {
  // Stays empty for a scenario with no goals here.
  json::object g;
  if (scenario == "S1") {
    // One goal per point, with its label in the key, since this scenario has no single step to
    // judge by.
    for (const auto& kv : ratio) {
      const auto r = field(ratio, kv.key(), "deliveries_per_cpu_s");
      g["deliveries_per_cpu_s_2x_peer_" + std::string(kv.key())] =
          json::object{{"ratio", r.value_or(0)}, {"met", r && *r >= 2.0}};
    }
  } else if (scenario == "S2") {
    return rampGoals(server, peer, ratio, line, serverRuns);
  } else if (scenario == "S4") {
    const auto without = field(server, "without flooder", "p99_ms");
    const auto with = field(server, "with flooder", "p99_ms");
    // When either figure is missing the difference is set so high that the goal fails. Going from
    // 2.6 to 3.2 ms gives 0.6, which meets it, as does a p99 that fell.
    const double delta = without && with ? rounded(*with - *without) : 1e9;
    g["p99_within_1ms_of_without_flooder"] = json::object{{"delta_ms", delta}, {"met", delta <= 1.0}};
    double leastDrops = 1e9;
    for (const json::object& r : serverRuns) {
      const json::value* flood = r.if_contains("flood");
      // A round without flood counts is taken as 0 drops, so it fails the goal for all rounds.
      const double drops = flood != nullptr && flood->is_object()
                               ? number(flood->get_object().if_contains("drops")).value_or(0)
                               : 0;
      leastDrops = std::min(leastDrops, drops);
    }
    g["flooder_dropped_in_every_round"] = json::object{{"least_drops", leastDrops}, {"met", leastDrops >= 1}};
  } else if (scenario == "S3") {
    const double bytes = field(server, "idle", "rss_per_conn_bytes").value_or(0);
    // One reading answers both limits: 3000 bytes meets the first and misses the stretch goal.
    g["at_most_4KB_per_idle_connection"] =
        json::object{{"bytes", bytes}, {"met", bytes <= 4096}, {"stretch_1KB_met", bytes <= 1024}};
  }
  return g;
}

json::object summarizeScenario(const std::string& name, const Scenario& s) {
  json::object line{{"scenario", name}};
  json::object rounds;
  for (const auto& [server, runs] : s) rounds[server] = runs.size();
  line["rounds"] = std::move(rounds);
  // Static, because runsOf returns a reference that must outlive the call. A server without runs
  // then gives empty medians and no ratios, not an error.
  static const Runs kNone;
  auto runsOf = [&](std::string_view server) -> const Runs& {
    auto it = s.find(server);
    return it == s.end() ? kNone : it->second;
  };
  const json::object server = medians(runsOf(kServer));
  const json::object peer = medians(runsOf(kPeer));
  const json::object ratio = ratios(server, peer);
  // Has to come before goals, which reads "compared_at" from the line.
  if (name == "S2") addRampFigures(line, s, server, peer);
  if (name == "S4") line["flood"] = floodMedians(runsOf(kServer));
  line["goals"] = goals(name, server, peer, ratio, line, runsOf(kServer));
  line[std::string(kServer)] = server;
  line[std::string(kPeer)] = peer;
  line["ratio_to_peer"] = ratio;
  json::object f;
  // Covers every server in the file, not only the two compared.
  for (const auto& [srv, runs] : s) f[srv] = faults(runs);
  line["faults"] = std::move(f);
  return line;
}

}  // namespace

int summarizeRuns(const std::string& path, std::ostream& out) {
  std::ifstream in(path);
  if (!in) {
    std::cerr << "load_driver: cannot read " << path << "\n";
    return 1;
  }
  // Ordered by name, so the summary lines come out in the same order whatever the order of the
  // runs in the file.
  std::map<std::string, Scenario> scenarios;
  std::string text;
  while (std::getline(in, text)) {
    boost::system::error_code ec;
    json::value v = json::parse(text, ec);
    // Blank, cut off or foreign lines are skipped without a message, so the round counts in the
    // summary show how many runs were really used.
    if (ec || !v.is_object()) continue;
    const json::object& run = v.get_object();
    const json::value* scenario = run.if_contains("scenario");
    const json::value* server = run.if_contains("server");
    if (scenario == nullptr || server == nullptr || !scenario->is_string() || !server->is_string()) continue;
    // Stores a copy, since `v` lasts only for this pass of the loop. Rounds keep their order in
    // the file, and the first one sets the order of the points.
    scenarios[std::string(scenario->get_string())][std::string(server->get_string())].push_back(run);
  }
  for (const auto& [name, s] : scenarios) out << jsonLine(summarizeScenario(name, s)) << "\n";
  return 0;
}

}  // namespace bench
