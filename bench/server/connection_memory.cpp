/*
 * Remembers the server's resident memory at a baseline and spreads the later growth over the
 * clients added since.
 */
#include "bench/server/connection_memory.h"

namespace bench {

void ConnectionMemory::takeBaseline(const ServerProbe& probe, std::size_t clients) {
  baseline_ = probe.residentBytes();
  baselineClients_ = clients;
}

boost::json::value ConnectionMemory::perConnection(const ServerProbe& probe, std::size_t clients) const {
  // Equal counts give null too, as the division below would be by zero.
  if (baseline_ < 0 || clients <= baselineClients_) return nullptr;
  return static_cast<double>(growth(probe)) / static_cast<double>(clients - baselineClients_);
}

std::int64_t ConnectionMemory::growth(const ServerProbe& probe) const {
  return baseline_ < 0 ? 0 : probe.residentBytes() - baseline_;
}

}  // namespace bench
