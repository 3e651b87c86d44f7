#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/scene_manager.h"
#include "engine/scheduler.h"
#include "engine/tweens.h"

namespace engine {

class AudioOutput;
class Component;
class GameObject;
class Http;
class Log;
class Platform;
class Prefs;
class Random;
class SecretStore;

// One running copy of the game — one "phone": its clock, timed calls, tasks,
// scene tree, stored preferences, log, random source, platform services and
// process-wide singletons. Several devices can live in one process; the one
// whose frame is running is Device::current().
class Device {
 public:
  struct Options {
    std::string name = "device";
    // Folder for this device's stored preferences and secrets; empty picks
    // the user's data folder ($XDG_DATA_HOME or ~/.local/share)/ludo-online/<name>.
    std::filesystem::path dataDir;
    std::uint64_t seed = 1;
    double frameSeconds = 1.0 / 60.0;
    // Real HTTP (libcurl) instead of the table-driven double.
    bool realHttp = false;
    // Let the platform really open URLs and share; tests and headless runs record only.
    bool realPlatform = false;
    // Echo log lines to stderr.
    bool echoLog = false;
    // Frames follow the wall clock (a client talking to a real server);
    // otherwise time is virtual and runs as fast as the frames compute.
    bool realTime = false;
    // The device's local wall clock at start, in 100-nanosecond ticks since
    // 0001-01-01 00:00 local time; unset reads the system clock and time zone.
    std::optional<std::int64_t> localClockStart;
  };

  explicit Device(Options options);
  ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  // The device whose code is running on this thread. Log-and-abort when none.
  static Device& current();
  static Device* currentOrNull();
  const std::string& name() const { return options_.name; }
  const Options& options() const { return options_; }

  // Clock: game time is scaled by timeScale (0 while an external dialog covers
  // the game); real time is not.
  double time() const { return gameTime_; }
  double realTime() const { return realTime_; }
  double timeScale = 1.0;
  // Off, virtual time jumps over animations as well: tweens and animation
  // states move on only at their ends and at other due moments, for a device
  // nobody watches (the simulator's phones). An animation then ends exactly
  // at its length rather than at the first frame after it.
  bool framesWhileAnimating = true;
  double deltaTime() const { return lastDelta_; }
  std::uint64_t frameCount() const { return frames_; }
  // Counts what the frames ran that may have changed more than where things
  // are drawn: posted work, starts, timed calls and task wakes, updates, ends
  // of tweens and animation states, resumes at the end of a frame, sweeps of
  // destroyed objects, scene loads, the back key. Tweens moving and
  // animation states going on leave it alone, so a frame that leaves it
  // unchanged changed nothing a player acts on.
  std::uint64_t workDone() const { return work_; }
  // Counts work done by an update that is otherwise quiet (see
  // Component::quietUpdates).
  void noteWork() { ++work_; }
  // The local wall clock in 100-nanosecond ticks since 0001-01-01 00:00: the
  // start value moved on by the device's real time, so it follows the
  // virtual clock in tests and the wall clock in a real client.
  std::int64_t localClockTicks() const;
  // Sets the local wall clock to `ticks` from now on, as a player setting
  // the phone's clock does; the game clock and real time are untouched.
  void setLocalClockTicks(std::int64_t ticks);

  // Runs one frame of dt real seconds: posted work, starts, timed calls, task
  // wakes, updates, tweens, end of frame, scene load, destruction.
  void runFrame(double dt);
  // Advances time by `seconds` in frames of at most frameSeconds; virtual
  // time jumps straight to the next due moment while nothing animates, real
  // time sleeps between frames.
  void runFor(double seconds);
  // Runs frames until pred holds or maxSeconds of virtual time passed; true if it held.
  bool runUntil(const std::function<bool()>& pred, double maxSeconds);
  // The largest step this device can take now without skipping a due moment.
  double nextStep(double limit) const;

  // The device back key: a press is seen by every update of the next frame.
  void pressBackKey() { backPending_ = true; }
  bool backKeyDown() const { return backDown_; }

  // Posts work to this device's main thread; safe from any thread.
  void post(std::function<void()> fn);

  // Services of the device.
  Scheduler& scheduler() { return scheduler_; }
  Tweens& tweens() { return tweens_; }
  SceneManager& scenes() { return scenes_; }
  Log& log() { return *log_; }
  Prefs& prefs() { return *prefs_; }
  SecretStore& secrets() { return *secrets_; }
  Random& random() { return *random_; }
  Platform& platform() { return *platform_; }
  Http& http() { return *http_; }
  // Replaces the HTTP service (tests install a table double with answers).
  void setHttp(std::unique_ptr<Http> http);
  // The global volume of every AudioSource on this device, 0..1; a change
  // reaches the audio output by the end of the frame.
  double audioVolume = 1.0;
  // Where sounds are heard (not owned; null: nowhere). It gets the current
  // global volume at once.
  void setAudioOutput(AudioOutput* output);
  AudioOutput* audioOutput() const { return audioOutput_; }
  // Hands a changed global volume to the audio output.
  void applyAudioVolume();

  // Scene tree: root objects, found by name.
  GameObject& createRoot(std::string name);
  const std::vector<std::unique_ptr<GameObject>>& roots() const { return roots_; }
  // Finds an active object by name anywhere in the tree (depth first, roots in order).
  GameObject* find(std::string_view name) const;
  // Follows a name path from a root: "GameScene/Board/Dice0".
  GameObject* findPath(std::string_view path) const;
  // Keeps a root object alive across scene loads.
  void dontDestroyOnLoad(GameObject& root);

  // Per-device singletons (GameManager and the other process-wide instances),
  // created on first use and destroyed with the device.
  template <class T>
  T& singleton() {
    auto it = singletons_.find(std::type_index(typeid(T)));
    if (it == singletons_.end()) {
      auto holder = std::shared_ptr<void>(new T(), [](void* p) { delete static_cast<T*>(p); });
      it = singletons_.emplace(std::type_index(typeid(T)), std::move(holder)).first;
    }
    return *static_cast<T*>(it->second.get());
  }

  // Called by the scene tree.
  void registerComponent(Component& component);
  void unregisterComponent(Component& component);
  void addEndOfFrameWaiter(const Component* owner, std::function<void()> resume);
  // An object was marked destroyed: the end of the frame sweeps the tree.
  void noteDestroyed() { sweepPending_ = true; }
  // An object's activeInHierarchy changed for this component of it, an
  // updater or one waiting to start: the shown updaters are found again,
  // and after a show the waiting components looked at.
  void noteShownChange(const Component& component, bool shown);
  // An updater that reports its wantsUpdate (Component::reportsWantsUpdate)
  // or whose show changed: joins when it may now want updates.
  void noteUpdaterChange(bool joins);

 private:
  friend class SceneManager;
  void advance(double limit);
  void unloadSceneObjects();
  void startPending();
  void updateComponents(double dt);
  void runEndOfFrame();
  void destroyMarked();
  void drainPosted();
  // Game seconds virtual time may jump before the next frame is needed for
  // what moves on screen: none while some update or start needs the next
  // frame (or, on a device drawing its animations, while one runs), else
  // until the first tween (which ends in untilTweenEnds) or animation state
  // ends (infinite while none runs).
  std::optional<double> quietSeconds(double untilTweenEnds) const;

  Options options_;
  bool backPending_ = false;
  bool backDown_ = false;
  bool sweepPending_ = false;
  // While an update pass runs, an updater that goes leaves a hole (null) in
  // updaters_, so the places the pass walks stay where they are; the pass
  // closes the holes when it ends.
  bool updating_ = false;
  bool updaterHoles_ = false;
  // Set by a registration and by a show of a waiting component's object:
  // until then every waiting component is known to be hidden.
  mutable bool waitersMayStart_ = false;
  // Count changes of the updaters, of their shows and of the wantsUpdate of
  // those that report it; and of those changes that may add one to the
  // updaters an update pass visits.
  std::uint64_t updaterChanges_ = 1;
  std::uint64_t updaterJoins_ = 0;
  double gameTime_ = 0;
  double realTime_ = 0;
  double lastDelta_ = 0;
  std::int64_t localClockStart_ = 0;
  std::uint64_t frames_ = 0;
  std::uint64_t work_ = 0;
  Scheduler scheduler_;
  Tweens tweens_;
  SceneManager scenes_;
  std::unique_ptr<Log> log_;
  std::unique_ptr<Prefs> prefs_;
  std::unique_ptr<SecretStore> secrets_;
  std::unique_ptr<Random> random_;
  std::unique_ptr<Platform> platform_;
  std::unique_ptr<Http> http_;
  AudioOutput* audioOutput_ = nullptr;
  double appliedVolume_ = -1;
  std::vector<std::unique_ptr<GameObject>> roots_;
  std::vector<const GameObject*> kept_;
  std::unordered_set<const Component*> components_;  // the registered ones, looked up by pointer
  std::vector<Component*> updaters_;  // the components whose class may want updates, in registration order
  std::vector<Component*> pendingStart_;  // waiting to start, in registration order
  // The places in updaters_ of those whose object is shown, less those that
  // report wanting no updates, as of updaterChanges_ == shownAt_: an update
  // pass or a look for animations then touches only those.
  const std::vector<std::size_t>& shownUpdaters() const {
    return shownAt_ == updaterChanges_ ? shown_ : findShownUpdaters();
  }
  const std::vector<std::size_t>& findShownUpdaters() const;
  void update(Component& component, double dt);
  void dropUpdater(const Component& component);
  mutable std::vector<std::size_t> shown_;
  mutable std::uint64_t shownAt_ = 0;
  std::vector<std::pair<const Component*, std::function<void()>>> endOfFrame_;
  std::mutex postedMutex_;
  std::vector<std::function<void()>> posted_;
  // Set with every post, so that a frame with nothing posted takes no lock.
  std::atomic<bool> hasPosted_{false};
  std::unordered_map<std::type_index, std::shared_ptr<void>> singletons_;
};

// Makes a device current for the lifetime of the scope (tests driving several
// devices in one process switch with it).
class DeviceScope {
 public:
  explicit DeviceScope(Device& device);
  ~DeviceScope();
  DeviceScope(const DeviceScope&) = delete;
  DeviceScope& operator=(const DeviceScope&) = delete;

 private:
  Device* previous_;
};

}  // namespace engine
