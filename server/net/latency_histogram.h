#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace server {

// Durations counted into fixed buckets from 50 µs to 5 s, for the Prometheus text format. Safe to
// observe from several threads.
class LatencyHistogram {
 public:
  static constexpr std::array<double, 15> kBounds{0.00005, 0.0001, 0.00025, 0.0005, 0.001, 0.0025, 0.005, 0.01,
                                                  0.025,   0.05,   0.1,     0.25,   0.5,   1,      5};

  void observe(double seconds);
  // The histogram's lines: "# HELP", "# TYPE", the cumulative buckets, "_sum" and "_count".
  void render(std::string& out, std::string_view name, std::string_view help) const;

 private:
  std::array<std::atomic<std::uint64_t>, kBounds.size() + 1> counts_{};  // the last one: beyond every bound
  std::atomic<std::uint64_t> sumMicroseconds_{0};
};

}  // namespace server
