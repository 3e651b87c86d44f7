/*
 * Collects latencies as 32-bit microseconds and sorts them only when a percentile is asked for;
 * sorted_ spares repeated queries the sort.
 */
#include "bench/server/latency_samples.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace bench {

void LatencySamples::add(std::chrono::steady_clock::duration latency) {
  const auto us = std::chrono::duration_cast<std::chrono::microseconds>(latency).count();
  // A negative latency becomes 0, and one beyond about 71 minutes stays at the maximum instead of
  // wrapping.
  const auto clamped = std::clamp<long long>(us, 0, std::numeric_limits<std::uint32_t>::max());
  micros_.push_back(static_cast<std::uint32_t>(clamped));
  sorted_ = false;
}

void LatencySamples::merge(const LatencySamples& other) {
  micros_.insert(micros_.end(), other.micros_.begin(), other.micros_.end());
  sorted_ = micros_.empty();
}

double LatencySamples::percentileMs(double q) {
  if (micros_.empty()) return 0.0;
  if (!sorted_) {
    std::sort(micros_.begin(), micros_.end());
    sorted_ = true;
  }
  // Ranks count from 1: q 0.5 of five samples gives rank 3, index 2. q 0 is lifted to rank 1.
  const double rank = std::ceil(q * static_cast<double>(micros_.size()));
  const std::size_t index = std::min(micros_.size() - 1, static_cast<std::size_t>(std::max(rank, 1.0)) - 1);
  return static_cast<double>(micros_[index]) / 1000.0;
}

}  // namespace bench
