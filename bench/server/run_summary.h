#pragma once

#include <iosfwd>
#include <string>

namespace bench {

// Reduces the run lines in path (one per scenario, server and round) to one line per scenario on
// out: per server the median of every figure over its rounds, the ratio of "ludo-server" to "peer",
// the fault counts summed over the rounds, and the goals, met or not. 0 on success.
int summarizeRuns(const std::string& path, std::ostream& out);

}  // namespace bench
