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
  // The samples as whole microseconds, in no particular order: how a driver process hands its
  // window to the process that merges several.
  const std::vector<std::uint32_t>& micros() const { return micros_; }
  void addMicros(std::uint32_t micros) {
    micros_.push_back(micros);
    sorted_ = false;
  }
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
