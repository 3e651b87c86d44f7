/*
 * Counts each duration in one bucket and adds up the running totals only when the text is
 * rendered.
 */
#include "server/net/latency_histogram.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace server {

void LatencyHistogram::observe(double seconds) {
  // Finds the first bound not below the value, so a bound belongs to its own bucket: 0.001 goes to
  // index 4, 0.003 to index 6 and 7 to index 15, past the last bound.
  const auto bucket = static_cast<std::size_t>(
      std::lower_bound(kBounds.begin(), kBounds.end(), seconds) - kBounds.begin());
  counts_[bucket].fetch_add(1, std::memory_order_relaxed);
  sumMicroseconds_.fetch_add(static_cast<std::uint64_t>(std::llround(std::max(seconds, 0.0) * 1e6)),
                             std::memory_order_relaxed);
}

void LatencyHistogram::render(std::string& out, std::string_view name, std::string_view help) const {
  std::ostringstream text;
  text << "# HELP " << name << ' ' << help << "\n# TYPE " << name << " histogram\n";
  std::uint64_t cumulative = 0;
  for (std::size_t i = 0; i < counts_.size(); ++i) {
    cumulative += counts_[i].load(std::memory_order_relaxed);
    text << name << "_bucket{le=\"";
    if (i < kBounds.size()) {
      text << kBounds[i];
    } else {
      text << "+Inf";
    }
    text << "\"} " << cumulative << '\n';
  }
  // The count reuses the +Inf total, so the two agree even while other threads observe.
  text << name << "_sum " << static_cast<double>(sumMicroseconds_.load(std::memory_order_relaxed)) / 1e6 << '\n'
       << name << "_count " << cumulative << '\n';
  out += text.str();
}

}  // namespace server
