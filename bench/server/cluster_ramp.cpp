/*
 * Finds how many rooms per node the servers carry before the p99 passes the limit. runClusterRamp
 * walks a list of room counts; at each one the Coordinator makes its part processes grow, opens
 * one window common to them all and merges their raw samples into a point of the record. Commands
 * go out to the parts together and the answers are gathered in the order of parts_, so answer k
 * belongs to part k. CPU figures are differences between two readings taken at the window's ends.
 */
#include "bench/server/cluster_ramp.h"

#include <sys/resource.h>

#include <algorithm>
#include <boost/json/array.hpp>
#include <boost/json/parse.hpp>
#include <cmath>
#include <fstream>
#include <iostream>
#include <memory>
#include <thread>
#include <vector>

#include "bench/server/core_probe.h"
#include "bench/server/ludo_tables.h"
#include "bench/server/part_process.h"
#include "bench/server/server_probe.h"
#include "bench/server/window_metrics.h"

namespace bench {
namespace json = boost::json;

namespace {

constexpr std::size_t kSpareFiles = 200;  // a part's sign-in connections, loop descriptors, logs
// Repeats after the first window, so one step measures at most four.
constexpr int kMaxRemeasures = 3;
constexpr double kSharedCoreMargin = 0.1;  // core busy share above the node's own share
constexpr auto kLead = std::chrono::milliseconds(50);  // for every part to hear of the window first
constexpr auto kSetUpAnswer = std::chrono::seconds(300);
// Compared before a step begins, so a step already under way runs to its end and the ramp can last
// somewhat longer.
constexpr auto kBudget = std::chrono::seconds(420);
constexpr int kStepsOverLimit = 2;  // in a row: the ramp's end
constexpr double kFarOver = 10.0;   // times the limit: the ramp's end at once

// Rounds to the nearest multiple of unit: 12.3456 with unit 0.001 becomes 12346 units, which is
// 12.346.
double rounded(double v, double unit) { return std::round(v / unit) * unit; }

// The JSON parser chooses the kind of a number from its text, so the same count may arrive as any
// of the three. Other kinds, null among them, count as 0.
double number(const json::value& v) {
  if (v.is_double()) return v.get_double();
  if (v.is_int64()) return static_cast<double>(v.get_int64());
  if (v.is_uint64()) return static_cast<double>(v.get_uint64());
  return 0.0;
}

// The number of connections one part may open. Child processes inherit the limit, so this
// process's own soft limit, which main has raised beforehand, holds for the parts too. A limit of
// 1024 leaves 824; a limit of 200 or less, or a failed query, gives 0.
std::size_t partFileCap() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  const auto files = static_cast<std::size_t>(limit.rlim_cur);
  return files > kSpareFiles ? files - kSpareFiles : 0;
}

// Rooms per node, finer near the top, where one step decides the figure; the cap is the last step
// when it cuts the ramp short.
std::vector<std::size_t> rampSteps(const ClusterOptions& o, std::size_t cap) {
  // Steps given on the command line win over --quick, which then still shortens the windows and
  // the pause before them.
  const std::vector<std::size_t> planned =
      !o.steps.empty() ? o.steps
      : o.quick        ? std::vector<std::size_t>{100, 400}
                       : std::vector<std::size_t>{250, 500, 1000, 2000, 2500, 2750, 3000, 3250, 3500, 3750, 4000, 4500, 5000, 5500, 6000};
  std::vector<std::size_t> steps;
  for (const std::size_t rooms : planned) {
    // With a cap of 4950 the planned 4500 is kept, 5000 becomes 4950 and the list ends there.
    // Stopping at the first count that reaches the cap keeps the capped step from being repeated.
    steps.push_back(std::min(rooms, cap));
    if (rooms >= cap) break;
  }
  return steps;
}

// Everything read at one end of a window.
struct Readings {
  std::vector<double> nodeCpu;
  std::vector<CoreProbe::Times> nodeCore;
  CoreProbe::Times machine;
  double redisCpu = 0.0;
  double partsCpu = 0.0;
};

// The part of the elapsed ticks that were busy: from 100 to 150 busy ticks while the total goes
// from 1000 to 1200 is 50 / 200 = 0.25. If the total did not advance the result is -1, which
// cannot be mistaken for an idle core's 0.
double share(double from, double to, double ticksFrom, double ticksTo) {
  return ticksTo > ticksFrom ? (to - from) / (ticksTo - ticksFrom) : -1.0;
}

// Owns the part processes and speaks to them in rounds: one command to every part, then one answer
// from each. A round must be gathered before the next begins, or answers would be taken for those
// of another command. It keeps a reference to the options, which must outlive it.
class Coordinator {
 public:
  Coordinator(const ClusterOptions& o, const std::string& program);

  std::size_t nodes() const { return options_.ports.size(); }
  std::size_t partCount() const { return parts_.size(); }
  std::size_t clientCap() const { return nodeCap_ * nodes(); }
  // Counted per node, like the ramp's steps, whereas clientCap covers the whole cluster.
  std::size_t roomCap() const { return roomsWithin(nodeCap_); }

  // Every part grows to its share of roomsPerNode; the answers, or nothing after a failure.
  std::optional<std::vector<json::object>> grow(std::size_t roomsPerNode, std::string& why);
  // One window shared by every part; the point, or nothing after a failure.
  std::optional<json::object> window(std::string& why);
  // Stops every part and sums their fault counts into record.
  void finish(json::object& record);

 private:
  std::optional<std::vector<json::object>> gather(std::chrono::milliseconds deadline, std::string& why);
  Readings read() const;

  const ClusterOptions& options_;
  std::vector<std::unique_ptr<PartProcess>> parts_;
  // Runs parallel to parts_: the node whose tables part p plays. The constructor appends to both
  // together.
  std::vector<std::size_t> partNode_;
  std::vector<ServerProbe> nodeProbes_;
  std::vector<CoreProbe> coreProbes_;
  ServerProbe redis_;
  CoreProbe machine_ = CoreProbe::machine();
  std::size_t nodeCap_ = 0;
  // Clients over all parts after the last successful grow; window reports it as the point's
  // connections.
  std::size_t clients_ = 0;
};

Coordinator::Coordinator(const ClusterOptions& o, const std::string& program)
    : options_(o), redis_(o.redisPid) {
  const std::size_t partCap = partFileCap();
  // The smaller of the requested cap and what the parts can open between them: at 824 connections
  // a part, two parts give 1648, well below the default 19800.
  nodeCap_ = std::min(o.maxClientsPerNode, partCap * static_cast<std::size_t>(o.partsPerNode));
  for (std::size_t n = 0; n < nodes(); ++n) {
    nodeProbes_.emplace_back(o.serverPids[n]);
    coreProbes_.push_back(CoreProbe::core(o.serverCores[n]));
    for (int k = 0; k < o.partsPerNode; ++k) {
      const std::string name = partName(n, k);
      // A part learns its settings from these arguments alone, so an option that should reach the
      // parts has to be added here. The join port wraps round with --relay: on three nodes, node
      // 2's joiners get ports[(2 + 1) % 3], the port of node 0. Without --relay it equals the
      // part's own port.
      std::vector<std::string> args{"--part", name, "--port", std::to_string(o.ports[n]), "--threads",
                                    std::to_string(o.threads), "--token-cache", o.tokenDir + "/tokens-" + name,
                                    "--user-prefix", o.userPrefix, "--app-id", o.appId, "--game-version",
                                    o.gameVersion, "--seed", std::to_string(o.seed), "--join-port",
                                    std::to_string(o.relay ? o.ports[(n + 1) % nodes()] : o.ports[n])};
      if (o.spread) args.emplace_back("--spread");
      parts_.push_back(std::make_unique<PartProcess>(
          program, args, o.driverCoresByNode.empty() ? std::vector<int>{} : o.driverCoresByNode[n]));
      partNode_.push_back(n);
    }
  }
}

// Reads one answer per part, in the order of parts_. The deadline covers the whole round, not one
// part: they work at the same time, so waiting for the first also gives the others their time. The
// first failure ends the round with its reason in why.
std::optional<std::vector<json::object>> Coordinator::gather(std::chrono::milliseconds deadline, std::string& why) {
  std::vector<json::object> answers;
  const auto until = std::chrono::steady_clock::now() + deadline;
  for (auto& part : parts_) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    // Once the deadline is used up the remainder is zero or negative; the floor of 1 ms still
    // gives the remaining parts a brief try.
    const std::optional<std::string> line = part->receive(std::max(left, std::chrono::milliseconds(1)));
    if (!line) {
      why = "a driver process did not answer";
      return std::nullopt;
    }
    json::value answer = json::parse(*line);
    if (!answer.is_object()) {
      why = "a driver process answered no object";
      return std::nullopt;
    }
    if (const json::value* failed = answer.get_object().if_contains("failed")) {
      why = "a driver process failed at " + std::string(failed->as_string());
      return std::nullopt;
    }
    answers.push_back(std::move(answer.get_object()));
  }
  return answers;
}

// A node's rooms are dealt to its parts as evenly as whole rooms allow.
std::optional<std::vector<json::object>> Coordinator::grow(std::size_t roomsPerNode, std::string& why) {
  const auto m = static_cast<std::size_t>(options_.partsPerNode);
  for (std::size_t p = 0; p < parts_.size(); ++p) {
    // The constructor adds a node's parts one after another, m at a time, so p % m is the part's
    // place within its node.
    const std::size_t k = p % m;
    // The remainder goes to the first parts, one room each: 2750 rooms over 4 parts are 687 each
    // with 2 left over, so two parts hold 688 and two hold 687.
    const std::size_t rooms = roomsPerNode / m + (k < roomsPerNode % m ? 1 : 0);
    // The command goes to all parts before any answer is read, so they seat their tables at the
    // same time.
    if (!parts_[p]->send("grow " + std::to_string(rooms))) {
      why = "a driver process is gone";
      return std::nullopt;
    }
  }
  auto answers = gather(kSetUpAnswer, why);
  if (answers) {
    // Starts from zero because a part answers with all the clients it holds, not those the step
    // added.
    clients_ = 0;
    for (const json::object& a : *answers) clients_ += static_cast<std::size_t>(number(a.at("clients")));
  }
  return answers;
}

// Takes the nodes' and cores' counters close together so that the differences between two calls
// cover nearly the same span.
Readings Coordinator::read() const {
  Readings r;
  for (std::size_t n = 0; n < nodes(); ++n) {
    r.nodeCpu.push_back(nodeProbes_[n].cpuSeconds());
    r.nodeCore.push_back(coreProbes_[n].read());
  }
  r.machine = machine_.read();
  // Without a Redis process the reading stays 0, and window leaves its share out of the point.
  r.redisCpu = options_.redisPid > 0 ? redis_.cpuSeconds() : 0.0;
  for (const auto& part : parts_) r.partsCpu += ServerProbe(part->pid()).cpuSeconds();
  return r;
}

std::optional<json::object> Coordinator::window(std::string& why) {
  // A length given on the command line comes before the one for --quick.
  const auto length = options_.windowMs > 0 ? std::chrono::milliseconds(options_.windowMs)
                      : options_.quick     ? std::chrono::milliseconds(1500)
                                           : std::chrono::milliseconds(4000);
  const auto drain = std::chrono::milliseconds(300);
  const Clock::time_point start = Clock::now() + kLead;
  const Clock::time_point end = start + length;
  // The opening is sent as a point in time, not as a delay, so the parts open together however
  // late each one reads its command.
  const auto startNs = std::chrono::duration_cast<std::chrono::nanoseconds>(start.time_since_epoch()).count();
  for (auto& part : parts_) {
    if (!part->send("window " + std::to_string(startNs) + " " + std::to_string(length.count()) + " " +
                    std::to_string(drain.count()))) {
      why = "a driver process is gone";
      return std::nullopt;
    }
  }
  std::this_thread::sleep_until(start);
  // Both readings fall on the window's edges and leave out the drain, so dividing their difference
  // by the window's length gives a share of that time.
  const Readings first = read();
  std::this_thread::sleep_until(end);
  const Readings last = read();
  // The window has already ended here, so its length is spare time on top of the drain and the 30
  // s allowed for handing over the samples.
  const auto answers = gather(length + drain + std::chrono::seconds(30), why);
  if (!answers) return std::nullopt;

  // Each node's own tail beside the merged one: a burst on one node is enough to lift the merged p99.
  WindowSnapshot all;
  std::vector<LatencySamples> byNode(nodes());
  for (std::size_t k = 0; k < answers->size(); ++k) {
    const json::object& a = (*answers)[k];
    all.deliveries += static_cast<std::uint64_t>(number(a.at("deliveries")));
    all.incomplete += static_cast<std::uint64_t>(number(a.at("incomplete")));
    for (const json::value& us : a.at("latency_us").as_array()) {
      const auto micros = static_cast<std::uint32_t>(number(us));
      all.latency.addMicros(micros);
      // Answers keep the order of parts_, so the answer's index finds the node in partNode_.
      byNode[partNode_[k]].addMicros(micros);
    }
    for (const json::value& us : a.at("lag_us").as_array()) all.sendLag.addMicros(static_cast<std::uint32_t>(number(us)));
  }
  const double wall = std::chrono::duration<double>(length).count();
  double cpu = 0.0;
  double busiest = 0.0;
  bool shared = false;
  json::array cpuShares, coreShares, rss, nodeP99;
  for (std::size_t n = 0; n < nodes(); ++n) {
    const double nodeCpu = last.nodeCpu[n] - first.nodeCpu[n];
    // The busy share of the node's core counts whatever ran on it, the node included.
    const double busy = share(first.nodeCore[n].busy, last.nodeCore[n].busy, first.nodeCore[n].total,
                              last.nodeCore[n].total);
    cpu += nodeCpu;
    busiest = std::max(busiest, nodeCpu / wall);
    // What the core did beyond the node's own work belongs to others: a core busy 0.95 of the time
    // with the node using 0.80 leaves 0.15, above the margin of 0.1. One such node marks the whole
    // point. An unreadable core share of -1 cannot exceed the margin.
    shared = shared || busy - nodeCpu / wall > kSharedCoreMargin;
    cpuShares.emplace_back(rounded(nodeCpu / wall, 0.001));
    coreShares.emplace_back(rounded(busy, 0.001));
    // Memory is read now, after the answers are in, not at the window's end as the CPU times are.
    rss.emplace_back(rounded(static_cast<double>(nodeProbes_[n].residentBytes()) / (1 << 20), 0.1));
    nodeP99.emplace_back(rounded(byNode[n].percentileMs(0.99), 0.001));
  }
  const auto deliveries = static_cast<double>(all.deliveries);
  // Scales the drivers' CPU time to what their threads could use: 4 parts with 2 threads are 8, so
  // 12 CPU seconds in a 4 s window give 12 / 4 / 8 = 0.375.
  const double driverThreads = static_cast<double>(parts_.size()) * options_.threads;
  json::object p;
  p["connections"] = clients_;
  p["deliveries"] = all.deliveries;
  p["deliveries_per_s"] = rounded(deliveries / wall, 1);
  // Null says there is no figure when the nodes' CPU time did not advance, and it avoids the
  // division by zero.
  p["deliveries_per_cpu_s"] = cpu > 0 ? json::value(rounded(deliveries / cpu, 1)) : json::value(nullptr);
  p["server_cpu_share"] = std::move(cpuShares);
  p["server_cpu_share_max"] = rounded(busiest, 0.001);
  p["server_core_busy_share"] = std::move(coreShares);
  p["shared_core"] = shared;
  p["samples"] = all.latency.size();
  p["incomplete"] = all.incomplete;
  p["p50_ms"] = rounded(all.latency.percentileMs(0.50), 0.001);
  // Taken from the pooled samples of all nodes; the mean of the per-node values would be a
  // different number. This is the value the ramp compares with the limit.
  p["p99_ms"] = rounded(all.latency.percentileMs(0.99), 0.001);
  p["p999_ms"] = rounded(all.latency.percentileMs(0.999), 0.001);
  p["p99_ms_by_node"] = std::move(nodeP99);
  p["driver_lag_p99_ms"] = rounded(all.sendLag.percentileMs(0.99), 0.001);
  p["driver_cpu_share"] = rounded((last.partsCpu - first.partsCpu) / wall / driverThreads, 0.001);
  if (options_.redisPid > 0) p["redis_cpu_share"] = rounded((last.redisCpu - first.redisCpu) / wall, 0.001);
  p["machine_busy_share"] =
      rounded(share(first.machine.busy, last.machine.busy, first.machine.total, last.machine.total), 0.001);
  p["server_rss_mib"] = std::move(rss);
  return p;
}

// Sends without checking, because a part that is gone shows up as a missing answer in gather. Such
// a failure is noted under its own key, so the points already measured stay in the record and
// main, which looks for "failed", does not change its exit status.
void Coordinator::finish(json::object& record) {
  for (auto& part : parts_) part->send("finish");
  std::string why;
  const auto answers = gather(std::chrono::seconds(60), why);
  if (!answers) {
    record["finish_failed"] = why;
    return;
  }
  // The keys listed here decide which counts are taken from the parts' answers; the loop below
  // adds up exactly these.
  json::object order{{"gaps", 0}, {"duplicates", 0}, {"reordered", 0}, {"undelivered", 0}};
  double errors = 0, closed = 0, deliveries = 0;
  for (const json::object& a : *answers) {
    for (auto& [key, value] : order) value = number(value) + number(a.at("order").as_object().at(key));
    errors += number(a.at("errors"));
    closed += number(a.at("closed"));
    deliveries += number(a.at("total_deliveries"));
  }
  record["order"] = std::move(order);
  record["errors"] = errors;
  record["closed"] = closed;
  record["total_deliveries"] = deliveries;
}

std::string limitText(double ms) {
  std::string text = std::to_string(ms);
  text.erase(text.find_last_not_of('0') + 1);
  if (text.back() == '.') text.pop_back();
  return text;
}

}  // namespace

// Runs the whole ramp and returns its record. A failed step leaves the loop with "failed" set but
// still passes through the lines after it, so earlier points are kept and the parts are told to
// finish.
json::object runClusterRamp(const ClusterOptions& o, const std::string& program) {
  // Read before the parts exist, so their own work is not in it. It stays -1 if the file cannot be
  // opened.
  double load = -1;
  std::ifstream("/proc/loadavg") >> load;
  json::object record{{"scenario", "S2"}, {"nodes", o.ports.size()}, {"setting", o.setting},
                      {"round", o.round}, {"quick", o.quick},        {"load_average_1m", load},
                      {"placement", o.relay && o.ports.size() > 1 ? "joiners through the next node" : "table on its node"},
                      {"presence_and_chat", o.spread ? "spread over their periods" : "as S2: together per step"}};
  Coordinator c(o, program);
  record["driver_processes"] = c.partCount();
  record["driver_threads"] = c.partCount() * static_cast<std::size_t>(o.threads);
  record["client_cap"] = c.clientCap();
  json::array driverCores;  // per node; empty: every part on the coordinator's cores
  for (std::size_t n = 0; n < o.driverCoresByNode.size() && n < o.ports.size(); ++n)
    driverCores.emplace_back(json::array(o.driverCoresByNode[n].begin(), o.driverCoresByNode[n].end()));
  record["driver_cores_by_node"] = std::move(driverCores);
  const std::string limit = limitText(o.limitMs);
  json::array points;
  // Both figures remain 0 when no step stays within the limit.
  std::size_t sustainedRooms = 0;
  std::size_t sustainedClients = 0;
  std::string stoppedBy = "last step";
  int overLimit = 0;  // steps over the limit in a row
  const Clock::time_point began = Clock::now();
  for (const std::size_t perNode : rampSteps(o, c.roomCap())) {
    if (Clock::now() - began > kBudget) {
      stoppedBy = "time budget";
      break;
    }
    std::string why;
    const Clock::time_point setUp = Clock::now();
    // perNode is the total for the step; tables from the steps before keep playing, so the load
    // builds up.
    const auto grown = c.grow(perNode, why);
    if (!grown) {
      record["failed"] = why + " at " + std::to_string(perNode) + " rooms per node";
      break;
    }
    const double setUpSeconds = std::chrono::duration<double>(Clock::now() - setUp).count();
    // Lets the tables run for a while before measuring; the pause is well beyond the 100 ms after
    // which a part starts its tables.
    std::this_thread::sleep_for(o.quick ? std::chrono::milliseconds(500) : std::chrono::milliseconds(1000));
    // A window over the limit while other processes took a node's core says little about the
    // nodes: it is measured again, and the point says how often.
    std::optional<json::object> point;
    int remeasured = 0;
    while (true) {
      point = c.window(why);
      // The loop ends on a failure, a p99 within the limit, a window whose cores were not shared,
      // or the last permitted repeat; the point kept is that of the last window. as_double throws
      // for any other kind of value, so window must go on storing p99_ms as a double.
      if (!point || (*point)["p99_ms"].as_double() <= o.limitMs || !(*point)["shared_core"].as_bool() ||
          remeasured == kMaxRemeasures)
        break;
      ++remeasured;
    }
    if (!point) {
      record["failed"] = why + " at " + std::to_string(perNode) + " rooms per node";
      break;
    }
    if (remeasured > 0) (*point)["remeasured"] = remeasured;
    (*point)["label"] = "rooms_per_node=" + std::to_string(perNode);
    (*point)["rooms_per_node"] = perNode;
    (*point)["setup_s"] = rounded(setUpSeconds, 0.01);
    // These values are copied out first because the point is moved into points further down.
    const double p99 = (*point)["p99_ms"].as_double();
    const bool shared = (*point)["shared_core"].as_bool();
    const std::size_t clients = static_cast<std::size_t>(number((*point)["connections"]));
    std::cerr << "cluster_driver: " << o.ports.size() << " node(s), " << perNode << " rooms per node, " << clients
              << " clients: p99 " << p99 << " ms\n";
    points.push_back(std::move(*point));
    // One window over the limit may be a moment of the shared host; two in a row, or one far over,
    // are the nodes' limit.
    overLimit = p99 > o.limitMs ? overLimit + 1 : 0;
    // With a limit of 5 ms, windows of 6, 4.5, 7 and 8 count 1, 0, 1 and 2, and the ramp ends at
    // the 8. A single window above 50 ms ends it at once.
    if (overLimit == kStepsOverLimit || p99 > kFarOver * o.limitMs) {
      stoppedBy = "p99 over " + limit + " ms" + (shared ? " on a shared core" : "");
      break;
    }
    // A step over the limit leaves the sustained figures alone, but a later one back under it
    // raises them: if 3000 rooms are over and 3250 are under, two nodes are recorded with 6500.
    if (overLimit > 0) continue;
    sustainedRooms = perNode * o.ports.size();
    sustainedClients = clients;
  }
  record["points"] = std::move(points);
  record["p99_limit_ms"] = o.limitMs;
  record["max_rooms_p99_under_limit"] = sustainedRooms;
  record["max_clients_p99_under_limit"] = sustainedClients;
  record["ramp_stopped_by"] = stoppedBy;
  c.finish(record);
  return record;
}

}  // namespace bench
