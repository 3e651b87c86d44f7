#pragma once

#include <boost/json/object.hpp>

#include "bench/server/bench_client.h"
#include "bench/server/driver_options.h"
#include "bench/server/fleet.h"

namespace bench {

// Each scenario runs once against the server at target and returns its run line.

// S1: the relay's ceiling, 250 pairs (500 connections) keeping events of 64 B, then 512 B, in flight.
boost::json::object runEchoCeiling(const DriverOptions& options, const Target& target,
                                   const Fleet::Options& fleet);
// S2: Ludo tables (a quarter of them of two players) added step by step until p99 passes 50 ms.
boost::json::object runLudoRooms(const DriverOptions& options, const Target& target,
                                 const Fleet::Options& fleet);
// S3: 10,000 clients seated in rooms of four that stay idle: the server's memory per connection.
boost::json::object runIdleClients(const DriverOptions& options, const Target& target,
                                   const Fleet::Options& fleet);
// S4: a flooder in a room of four among 1,000 quiet Ludo tables: the tables' latency without the
// flooder and with it, and how often the server dropped it.
boost::json::object runFlooder(const DriverOptions& options, const Target& target,
                               const Fleet::Options& fleet);
// Not a scenario: signs in the accounts of the first `clients` clients of any scenario, so that
// their tokens are in the cache before the measured runs.
boost::json::object signInAccounts(const DriverOptions& options, const Target& target,
                                   const Fleet::Options& fleet, std::size_t clients);
// S5: 10,000 clients that upgrade to /rooms and never authenticate, coming and going for a minute:
// the server's resident memory every 5 s.
boost::json::object runUnauthenticatedChurn(const DriverOptions& options, const Target& target);

}  // namespace bench
