#include "engine/device.h"

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <cmath>
#include <ctime>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <thread>
#include <utility>

#include "engine/audio_output.h"
#include "engine/curl_http.h"
#include "engine/desktop_platform.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/random.h"
#include "engine/secret_store.h"
#include "engine/table_http.h"

namespace engine {
namespace {

thread_local Device* g_current = nullptr;

bool shownComponent(const Component* component) { return component->gameObject().activeInHierarchy(); }

std::filesystem::path defaultDataDir(const std::string& name) {
  std::filesystem::path base;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::filesystem::path(home) / ".local" / "share";
  } else {
    base = std::filesystem::temp_directory_path();
  }
  return base / "ludo-online" / name;
}

// Ticks between 0001-01-01 and 1970-01-01.
constexpr std::int64_t kTicksAtUnixEpoch = 621355968000000000;
constexpr std::int64_t kTicksPerSecond = 10000000;

std::int64_t systemLocalTicks() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  const auto sinceEpoch = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch());
  return kTicksAtUnixEpoch + sinceEpoch.count() * 10 + static_cast<std::int64_t>(local.tm_gmtoff) * kTicksPerSecond;
}

}  // namespace

Device::Device(Options options) : options_(std::move(options)), scenes_(*this) {
  if (options_.dataDir.empty()) options_.dataDir = defaultDataDir(options_.name);
  localClockStart_ = options_.localClockStart ? *options_.localClockStart : systemLocalTicks();
  DeviceScope scope(*this);
  log_ = std::make_unique<Log>();
  log_->setPrefix("[" + options_.name + "] ");
  if (options_.echoLog) log_->setEcho(stderr);
  prefs_ = std::make_unique<Prefs>(options_.dataDir / "prefs.txt", *log_);
  secrets_ = std::make_unique<SecretStore>(options_.dataDir, *log_);
  random_ = std::make_unique<Random>(options_.seed);
  auto postHere = [this](std::function<void()> fn) { post(std::move(fn)); };
  if (options_.realHttp) {
    http_ = std::make_unique<CurlHttp>(postHere, *log_);
  } else {
    http_ = std::make_unique<TableHttp>(postHere);
  }
  DesktopPlatform::Options platform;
  platform.dryRun = !options_.realPlatform;
  platform.shareDir = options_.dataDir / "shared";
  // Recording-only devices (tests, headless runs against a local server)
  // count as online even in a sandbox whose only interface is loopback.
  if (!options_.realPlatform) platform.reachable = true;
  platform_ = std::make_unique<DesktopPlatform>(platform, *log_);
}

Device::~Device() {
  DeviceScope scope(*this);
  // Like a phone's store, preferences written during the run outlive it.
  if (prefs_->unsaved()) prefs_->save();
  // Scene objects first: their OnDestroy may still use singletons and services.
  while (!roots_.empty()) {
    auto root = std::move(roots_.back());
    roots_.pop_back();
    root.reset();
  }
  singletons_.clear();
  http_.reset();
}

std::int64_t Device::localClockTicks() const {
  return localClockStart_ + static_cast<std::int64_t>(std::llround(realTime_ * kTicksPerSecond));
}

void Device::setLocalClockTicks(std::int64_t ticks) {
  localClockStart_ = ticks - static_cast<std::int64_t>(std::llround(realTime_ * kTicksPerSecond));
}

Device& Device::current() {
  if (!g_current) {
    std::fputs("engine: no current device on this thread\n", stderr);
    std::abort();
  }
  return *g_current;
}

Device* Device::currentOrNull() { return g_current; }

void Device::setHttp(std::unique_ptr<Http> http) { http_ = std::move(http); }

void Device::post(std::function<void()> fn) {
  std::lock_guard lock(postedMutex_);
  posted_.push_back(std::move(fn));
  hasPosted_.store(true, std::memory_order_release);
}

void Device::drainPosted() {
  std::vector<std::function<void()>> work;
  {
    std::lock_guard lock(postedMutex_);
    work.swap(posted_);
    hasPosted_.store(false, std::memory_order_relaxed);
  }
  work_ += work.size();
  for (auto& fn : work) fn();
}

void Device::runFrame(double dt) {
  DeviceScope scope(*this);
  ++frames_;
  realTime_ += dt;
  lastDelta_ = dt * timeScale;
  gameTime_ += lastDelta_;
  backDown_ = std::exchange(backPending_, false);
  if (backDown_) ++work_;
  tweens_.beginFrame();
  // Most frames post, start and resume nothing: those steps are not entered.
  if (hasPosted_.load(std::memory_order_acquire)) drainPosted();
  if (waitersMayStart_) startPending();
  work_ += scheduler_.runDue(gameTime_);
  updateComponents(lastDelta_);
  work_ += tweens_.tick(lastDelta_);
  if (!endOfFrame_.empty()) runEndOfFrame();
  destroyMarked();
  const int loads = scenes_.loadsCompleted();
  scenes_.applyPendingLoad();
  if (scenes_.loadsCompleted() != loads) ++work_;
  applyAudioVolume();
}

void Device::setAudioOutput(AudioOutput* output) {
  audioOutput_ = output;
  appliedVolume_ = -1;
  applyAudioVolume();
}

void Device::applyAudioVolume() {
  if (!audioOutput_ || audioVolume == appliedVolume_) return;
  appliedVolume_ = audioVolume;
  audioOutput_->setGlobalVolume(std::clamp(audioVolume, 0.0, 1.0));
}

// A component waiting to start under a hidden object (a closed window) starts
// only once shown, so it does not keep virtual time from jumping meanwhile.
// One pass over the shown components that may update tells both whether one
// needs the next frame and when the first animation state ends.
std::optional<double> Device::quietSeconds(double untilTweenEnds) const {
  if (backPending_ || backDown_ || !endOfFrame_.empty()) return std::nullopt;
  if (framesWhileAnimating && tweens_.anyRunning()) return std::nullopt;
  if (waitersMayStart_) {
    if (std::any_of(pendingStart_.begin(), pendingStart_.end(), shownComponent)) return std::nullopt;
    waitersMayStart_ = false;
  }
  double until = untilTweenEnds;
  for (std::size_t i : shownUpdaters()) {
    const Component* c = updaters_[i];
    if (!c || !c->wantsUpdate()) continue;
    if (framesWhileAnimating || !c->quietUpdates()) return std::nullopt;
    until = std::min(until, c->secondsToWork());
  }
  return std::max(0.0, until);
}

const std::vector<std::size_t>& Device::findShownUpdaters() const {
  shown_.clear();
  const Component* const* all = updaters_.data();
  const std::size_t count = updaters_.size();
  for (std::size_t i = 0; i < count; ++i) {
    const Component* c = all[i];
    if (c && shownComponent(c) && (!c->reportsWants_ || c->wantsUpdate())) shown_.push_back(i);
  }
  shownAt_ = updaterChanges_;
  return shown_;
}

double Device::nextStep(double limit) const {
  double step = std::min(limit, options_.frameSeconds);
  if (hasPosted_.load(std::memory_order_acquire)) return step;
  const double untilTweenEnds =
      tweens_.anyRunning() ? tweens_.shortestRemaining() : std::numeric_limits<double>::infinity();
  if (tweens_.anyRunning()) step = std::min(step, std::max(1e-6, untilTweenEnds));
  if (timeScale <= 0) return std::max(step, 0.0);
  double untilDue = std::numeric_limits<double>::infinity();
  if (auto due = scheduler_.nextDue()) untilDue = std::max(0.0, *due - gameTime_) / timeScale;
  step = std::min(step, untilDue);
  const std::optional<double> quiet = quietSeconds(untilTweenEnds);
  if (!quiet) return std::max(step, 0.0);
  // Nothing moves on screen, or nobody watches it move: jump to the next due
  // moment (or the limit).
  const double jump = std::min({limit, untilDue, std::max(1e-6, *quiet / timeScale)});
  return framesWhileAnimating ? std::max(step, jump) : jump;
}

// One frame towards `limit` seconds from now: on the wall clock it sleeps
// until the frame is due, on virtual time it takes the largest safe step.
// A game sped up on the wall clock runs its frames that much more often, so
// a frame still covers about one frame of game time and the events of the
// other players arrive as far apart, in frames, as at normal speed.
void Device::advance(double limit) {
  if (options_.realTime) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const double frame = options_.frameSeconds / std::max(1.0, timeScale);
    std::this_thread::sleep_for(std::chrono::duration<double>(std::min(limit, frame)));
    runFrame(std::chrono::duration<double>(Clock::now() - start).count());
    return;
  }
  double step = nextStep(limit);
  if (step <= 0) step = std::min(1e-9, limit);
  runFrame(step);
}

void Device::runFor(double seconds) {
  const double end = realTime_ + seconds;
  while (realTime_ < end - 1e-12) advance(end - realTime_);
}

bool Device::runUntil(const std::function<bool()>& pred, double maxSeconds) {
  const double end = realTime_ + maxSeconds;
  while (true) {
    {
      DeviceScope scope(*this);
      if (pred()) return true;
    }
    if (realTime_ >= end - 1e-12) return false;
    advance(end - realTime_);
  }
}

GameObject& Device::createRoot(std::string name) {
  roots_.push_back(std::make_unique<GameObject>(*this, std::move(name), nullptr));
  return *roots_.back();
}

GameObject* Device::find(std::string_view name) const {
  for (const auto& root : roots_) {
    if (GameObject* hit = root->findInTree(name, true)) return hit;
  }
  return nullptr;
}

GameObject* Device::findPath(std::string_view path) const {
  const auto slash = path.find('/');
  const std::string_view head = path.substr(0, slash);
  for (const auto& root : roots_) {
    if (root->name() != head || root->destroyed()) continue;
    if (slash == std::string_view::npos) return root.get();
    if (GameObject* hit = root->findPath(path.substr(slash + 1))) return hit;
  }
  return nullptr;
}

void Device::dontDestroyOnLoad(GameObject& root) {
  GameObject* top = &root;
  while (top->parent()) top = top->parent();
  if (std::find(kept_.begin(), kept_.end(), top) == kept_.end()) kept_.push_back(top);
}

void Device::registerComponent(Component& component) {
  components_.insert(&component);
  pendingStart_.push_back(&component);
  waitersMayStart_ = true;
  component.wantsUpdate();
  if (!component.keepsBaseWantsUpdate()) {
    component.updater_ = true;
    component.reportsWants_ = component.reportsWantsUpdate();
    updaters_.push_back(&component);
    ++updaterChanges_;
  }
}

void Device::unregisterComponent(Component& component) {
  components_.erase(&component);
  // Only a class that may update is among the updaters, and only one not yet
  // started may wait to start: tearing a scene down looks for few of them.
  if (component.updater_) dropUpdater(component);
  if (!component.started_) {
    // A scene is torn down from its last objects back: look from the end.
    const auto at = std::find(pendingStart_.rbegin(), pendingStart_.rend(), &component);
    if (at != pendingStart_.rend()) pendingStart_.erase(std::next(at).base());
  }
  std::erase_if(endOfFrame_, [&](const auto& waiter) { return waiter.first == &component; });
}

void Device::dropUpdater(const Component& component) {
  const auto at = std::find(updaters_.begin(), updaters_.end(), &component);
  if (at == updaters_.end()) return;
  if (updating_) {
    *at = nullptr;
    updaterHoles_ = true;
    return;
  }
  updaters_.erase(at);
  ++updaterChanges_;
}

void Device::addEndOfFrameWaiter(const Component* owner, std::function<void()> resume) {
  endOfFrame_.emplace_back(owner, std::move(resume));
}

// Start runs once per component, before its first update, and only while its
// object is active; components of inactive objects wait until they are shown.
// A Start may show or add more: they start in a further round of the frame.
void Device::startPending() {
  for (std::size_t guard = 0; guard < 8 && waitersMayStart_; ++guard) {
    waitersMayStart_ = false;
    std::vector<Component*> batch;
    std::size_t kept = 0;
    for (Component* c : pendingStart_) {
      if (shownComponent(c)) {
        batch.push_back(c);
      } else {
        pendingStart_[kept++] = c;
      }
    }
    pendingStart_.resize(kept);
    for (Component* c : batch) {
      if (!components_.contains(c)) continue;
      c->started_ = true;
      ++work_;
      c->Start();
    }
  }
}

// Only a show can let a waiting component start, or add an updater to
// those an update pass visits; one that reports wanting no updates is in
// none of them either way.
void Device::noteShownChange(const Component& component, bool shown) {
  if (component.updater_ && (!component.reportsWants_ || component.wantsUpdate())) noteUpdaterChange(shown);
  if (shown && !component.started_) waitersMayStart_ = true;
}

void Device::noteUpdaterChange(bool joins) {
  ++updaterChanges_;
  if (joins) ++updaterJoins_;
}

// Components go when their objects are swept at the end of a frame; should
// one go during the updates, it leaves a hole. Components registered during
// the pass wait for the next frame. Only the shown updaters that may want
// updates are visited, unless an update shows or wakes one: then every later
// one is.
void Device::updateComponents(double dt) {
  const std::vector<std::size_t>& shown = shownUpdaters();
  const std::uint64_t listAt = shownAt_;
  const std::size_t count = updaters_.size();
  const std::uint64_t joins = updaterJoins_;
  updating_ = true;
  for (std::size_t k = 0; k < shown.size(); ++k) {
    const std::size_t i = shown[k];
    if (Component* c = updaters_[i]) update(*c, dt);
    // Updaters that leave are passed over by update itself; the list is
    // read on while none joined and nothing built it again.
    if (updaterJoins_ == joins && shownAt_ == listAt) continue;
    for (std::size_t later = i + 1; later < count; ++later)
      if (Component* c = updaters_[later]) update(*c, dt);
    break;
  }
  updating_ = false;
  if (!updaterHoles_) return;
  std::erase(updaters_, nullptr);
  updaterHoles_ = false;
  ++updaterChanges_;
}

void Device::update(Component& c, double dt) {
  if (!c.started_ || !c.gameObject().activeInHierarchy() || !c.wantsUpdate()) return;
  if (!c.quietUpdates()) ++work_;
  c.Update(dt);
}

void Device::runEndOfFrame() {
  auto waiters = std::move(endOfFrame_);
  endOfFrame_.clear();
  for (auto& [owner, resume] : waiters) {
    if (!components_.contains(owner)) continue;
    ++work_;
    resume();
  }
}

// Only a frame in which something was destroyed walks the tree; an
// OnDestroy that destroys more during the sweep leaves it for the next frame.
void Device::destroyMarked() {
  if (!sweepPending_) return;
  sweepPending_ = false;
  ++work_;
  for (auto& root : roots_) root->sweepDestroyed();
  std::erase_if(roots_, [](const auto& node) { return node->destroyed(); });
  std::erase_if(kept_, [&](const GameObject* kept) {
    return std::none_of(roots_.begin(), roots_.end(), [&](const auto& r) { return r.get() == kept; });
  });
}

void Device::unloadSceneObjects() {
  for (auto& root : roots_) {
    if (std::find(kept_.begin(), kept_.end(), root.get()) == kept_.end()) root->destroy();
  }
  destroyMarked();
}

DeviceScope::DeviceScope(Device& device) : previous_(g_current) { g_current = &device; }
DeviceScope::~DeviceScope() { g_current = previous_; }

}  // namespace engine
