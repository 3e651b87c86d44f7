#include "sim/sim_world.h"

#include <algorithm>
#include <chrono>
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

// The world's time (never negative) to the nearest microsecond, halves rounded up: what
// std::llround gives, without a call for every step of the world. Taking the whole part off a
// double below 2^52 leaves its fraction exactly.
server::TimerQueue::Duration toMicroseconds(double seconds) {
  const double us = seconds * 1e6;
  const auto whole = static_cast<std::int64_t>(us);
  return std::chrono::microseconds(whole + (us - static_cast<double>(whole) >= 0.5 ? 1 : 0));
}

}  // namespace

SimWorld::SimWorld(std::unique_ptr<server::SocialProvider> social)
    : dataDir_("server"), server_(timers_, serverOptions(dataDir_.path()), std::move(social)) {
  timers_.setOnEarlierTimer([this] { serverDueKnown_ = false; });
}

// Phones end first, newest first, while the server they are linked to still stands.
SimWorld::~SimWorld() {
  while (!phones_.empty()) phones_.pop_back();
}

Phone& SimWorld::addPhone(const std::string& name, double latency) {
  phones_.push_back(std::make_unique<Phone>(name, 100 + phones_.size(), server_.endpoint(), latency));
  const std::size_t i = phones_.size() - 1;
  clocks_.push_back({.at = now_, .device = phones_.back()->device.get()});
  phones_.back()->followWorld([this, i] { return now_ - clocks_[i].at; });
  return *phones_.back();
}

void SimWorld::run(double seconds) { runStepwise(nullptr, seconds, nullptr); }

bool SimWorld::runUntil(const std::function<bool()>& pred, double maxSeconds) {
  const double end = now_ + maxSeconds;
  while (!pred()) {
    if (now_ >= end - 1e-12) return false;
    run(std::min(1.0 / 60, end - now_));
  }
  return true;
}

// Each phone's next frame is kept from one step to the next and worked out again only for a phone
// that ran a frame (and may have been acted on after it) or after the server sent anything, the
// only ways a phone's due moment can move while it waits. A phone runs the very step it asked
// for, so that it meets its due moment exactly. Steps are at least a microsecond, as the server's
// clock counts.
bool SimWorld::runStepwise(const std::function<bool()>& pred, double maxSeconds, const AfterFrame& afterFrame) {
  const double end = now_ + maxSeconds;
  const auto allStale = [&] {
    for (PhoneClock& clock : clocks_) clock.stale = true;
  };
  allStale();
  if (flushServer()) allStale();
  // Every phone is at now (each run ends so): what its screen shows already is looked at first.
  if (afterFrame)
    for (auto& phone : phones_) afterFrame(*phone);
  bool held = false;
  while (!(held = pred && pred()) && now_ < end - 1e-12) {
    double next = end;
    for (PhoneClock& clock : clocks_) {
      if (clock.stale) {
        clock.step = clock.device->nextStep(end - clock.at);
        clock.due = clock.at + clock.step;
        clock.stale = false;
      }
      next = std::min(next, clock.due);
    }
    if (auto at = serverDue()) next = std::min(next, toSeconds(*at));
    now_ = std::max(next, now_ + 1e-6);
    for (std::size_t i = 0; i < clocks_.size(); ++i) {
      PhoneClock& clock = clocks_[i];
      if (clock.due > now_ && !together_) continue;
      const double step = clock.due == now_ ? clock.step : now_ - clock.at;
      clock.at = now_;
      clock.device->runFrame(step);
      clock.stale = true;
      if (afterFrame) afterFrame(*phones_[i]);
    }
    if (flushServer()) allStale();
  }
  catchUp(afterFrame);
  return held;
}

void SimWorld::catchUp(const AfterFrame& afterFrame) {
  for (std::size_t i = 0; i < phones_.size(); ++i) {
    if (clocks_[i].at >= now_) continue;
    const double step = now_ - clocks_[i].at;
    clocks_[i].at = now_;
    phones_[i]->device->runFrame(step);
    if (afterFrame) afterFrame(*phones_[i]);
  }
  flushServer();
}

// Runs the server's timers up to now, including those its own timers added for now.
bool SimWorld::flushServer() {
  const auto t = toMicroseconds(now_);
  const auto first = serverDue();
  timers_.advanceTo(t);
  if (!first || *first > t) return false;
  for (int pass = 0; pass < 100; ++pass) {
    auto due = timers_.nextDue();
    if (!due || *due > t) break;
    timers_.advanceTo(t);
  }
  serverDueKnown_ = false;
  return true;
}

// Kept from one step to the next: only a timer added ahead of all others (the
// queue says so) or a run of the timers moves it.
std::optional<server::TimerQueue::Duration> SimWorld::serverDue() {
  if (!serverDueKnown_) {
    serverDue_ = timers_.nextDue();
    serverDueKnown_ = true;
  }
  return serverDue_;
}

}  // namespace sim
