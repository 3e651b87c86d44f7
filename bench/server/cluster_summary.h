#pragma once

#include <iosfwd>
#include <string>

namespace bench {

// Reduces the cluster driver's run lines in path to one line per setting on out: per node count the
// largest load each round held with p99 under the limit, the medians of every step's figures and
// the largest step whose median p99 is under the limit (the headline figure), the ratio of the most
// nodes' headline to one node's, the fault counts summed, and the goals (at least 2.7 times one
// node's clients, more than 20,000 clients in all). 0 on success.
int summarizeClusterRuns(const std::string& path, std::ostream& out);

}  // namespace bench
