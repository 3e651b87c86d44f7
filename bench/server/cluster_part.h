#pragma once

#include "bench/server/cluster_options.h"

namespace bench {

// One driver process of a cluster run: its share of one node's tables, played as S2 plays them, on
// the coordinator's commands. Each command is one line on stdin, answered by one JSON line on stdout:
//   grow ROOMS                         seat tables until the part holds ROOMS, then start them
//   window START_NS LENGTH_MS DRAIN_MS  measure a window opening at START_NS (steady clock): the
//                                      deliveries and every latency sample, in microseconds
//   finish                             stop, drain, and answer the run's fault counts
// Returns the process's exit status.
int runClusterPart(const ClusterOptions& options);

}  // namespace bench
