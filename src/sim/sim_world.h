#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "server/local_server.h"
#include "server/timer_queue.h"
#include "sim/phone.h"
#include "sim/scratch_dir.h"

namespace sim {

// The real service cores in this process and several phones talking to them through SimTransport,
// all on one virtual clock.
class SimWorld {
 public:
  // social: the checker of social access tokens; without one, social sign-in is unavailable.
  explicit SimWorld(std::unique_ptr<server::SocialProvider> social = nullptr);
  ~SimWorld();

  // Adds a phone whose links delay every message by `latency` seconds each way.
  Phone& addPhone(const std::string& name, double latency = 0.0);

  // Runs every phone and the server together for `seconds` of virtual time, in the largest steps
  // that skip no due moment of either.
  void run(double seconds);
  // One such step, of at most `limit` seconds; returns its length.
  double step(double limit);
  // Runs until pred holds or maxSeconds passed; true if it held.
  bool runUntil(const std::function<bool()>& pred, double maxSeconds);

  double now() const { return now_; }
  server::LocalServer& server() { return server_; }

 private:
  void flushServer();

  ScratchDir dataDir_;
  double now_ = 0;
  server::TimerQueue timers_;
  server::LocalServer server_;
  std::vector<std::unique_ptr<Phone>> phones_;
};

}  // namespace sim
