#include "sim/sim_world.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>

namespace sim {
namespace {

server::LocalServer::Options serverOptions(const std::filesystem::path& dir) {
  server::LocalServer::Options o;
  o.dataDir = dir;
  o.roomAppId = kRoomsAppId;
  o.chatAppId = kChatAppId;
  o.seed = 11;
  return o;
}

double toSeconds(server::TimerQueue::Duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

SimWorld::SimWorld(std::unique_ptr<server::SocialProvider> social)
    : dataDir_("server"), server_(timers_, serverOptions(dataDir_.path()), std::move(social)) {}

// Phones end first, newest first, while the server they are linked to still stands.
SimWorld::~SimWorld() {
  while (!phones_.empty()) phones_.pop_back();
}

Phone& SimWorld::addPhone(const std::string& name, double latency) {
  phones_.push_back(std::make_unique<Phone>(name, 100 + phones_.size(), server_.endpoint(), latency));
  return *phones_.back();
}

void SimWorld::run(double seconds) {
  const double end = now_ + seconds;
  while (now_ < end - 1e-12) step(end - now_);
}

double SimWorld::step(double limit) {
  flushServer();
  double step = limit;
  for (auto& p : phones_) step = std::min(step, p->device->nextStep(step));
  if (auto due = timers_.nextDue()) step = std::min(step, toSeconds(*due) - now_);
  step = std::max(step, 1e-6);
  now_ += step;
  for (auto& p : phones_) p->device->runFrame(step);
  flushServer();
  return step;
}

bool SimWorld::runUntil(const std::function<bool()>& pred, double maxSeconds) {
  const double end = now_ + maxSeconds;
  while (!pred()) {
    if (now_ >= end - 1e-12) return false;
    run(std::min(1.0 / 60, end - now_));
  }
  return true;
}

// Runs the server's timers up to now, including those its own timers added for now.
void SimWorld::flushServer() {
  const auto t = std::chrono::microseconds(static_cast<std::int64_t>(std::llround(now_ * 1e6)));
  for (int pass = 0; pass < 100; ++pass) {
    timers_.advanceTo(t);
    auto due = timers_.nextDue();
    if (!due || *due > t) return;
  }
}

}  // namespace sim
