#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace bench {

// Every latency of one measurement window, kept whole so that the tail percentiles are exact.
class LatencySamples {
 public:
  void add(std::chrono::steady_clock::duration latency);
  void merge(const LatencySamples& other);
  void clear() {
    micros_.clear();
    sorted_ = true;
  }

  std::size_t size() const { return micros_.size(); }
  // The nearest-rank percentile (q in 0..1), in milliseconds; 0 when there are no samples.
  double percentileMs(double q);

 private:
  std::vector<std::uint32_t> micros_;
  bool sorted_ = true;
};

}  // namespace bench
