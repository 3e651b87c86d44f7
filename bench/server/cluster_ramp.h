#pragma once

#include <boost/json/object.hpp>
#include <string>

#include "bench/server/cluster_options.h"

namespace bench {

// S2 on one or several nodes: starts options.partsPerNode driver processes per node (program run
// with --part), each playing its share of that node's tables, so that a table's players all meet on
// one node (with options.relay, only its creator connects there; the others join through the next
// node, which relays them); adds tables on every node alike, step by step, measuring each step in one window that
// every process shares, until the merged p99 passes the limit in two steps in a row (or ten times
// the limit in one). The run's figure is the largest step under the limit. Returns the run line.
boost::json::object runClusterRamp(const ClusterOptions& options, const std::string& program);

}  // namespace bench
