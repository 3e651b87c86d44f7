#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "server/local_server.h"
#include "server/timer_queue.h"
#include "sim/phone.h"
#include "sim/scratch_dir.h"

namespace sim {

// The real service cores in this process and several phones talking to them through SimTransport,
// all on one virtual clock. The world moves from one due moment to the next: the server's timers
// and each phone's own next frame, which is a frame interval on while that phone animates and
// otherwise its next timed call, task wake or tween end. Only the phones due run a frame, so one
// phone's animations do not make the others run frames; a phone lags the world between its
// frames, and what the server sends it meanwhile is timed on the world's clock.
class SimWorld {
 public:
  // social: the checker of social access tokens; without one, social sign-in is unavailable.
  explicit SimWorld(std::unique_ptr<server::SocialProvider> social = nullptr);
  ~SimWorld();

  // Adds a phone whose links delay every message by `latency` seconds each way.
  Phone& addPhone(const std::string& name, double latency = 0.0);

  // What a run does after each frame of a phone: it may act on that phone, which is then at the
  // world's now, and on no other.
  using AfterFrame = std::function<void(Phone&)>;

  // Runs every phone and the server for `seconds` of virtual time; every phone ends at the
  // world's now.
  void run(double seconds);
  // Runs until pred holds or maxSeconds passed, looking at pred every 1/60 s; true if it held.
  bool runUntil(const std::function<bool()>& pred, double maxSeconds);
  // Runs until pred holds or maxSeconds passed, looking at pred after every step of the world (it
  // must change no phone) and calling afterFrame after every frame of a phone; every phone ends
  // at the world's now. True if pred held.
  bool runStepwise(const std::function<bool()>& pred, double maxSeconds, const AfterFrame& afterFrame);

  // Every phone runs a frame at every step, as if all phones shared one frame clock: the
  // reference against which phones running their own frames are held.
  void setStepTogether(bool on) { together_ = on; }

  double now() const { return now_; }
  server::LocalServer& server() { return server_; }

 private:
  // Runs the server's timers up to now; true if any was due.
  bool flushServer();
  // When the server's next timer is due.
  std::optional<server::TimerQueue::Duration> serverDue();
  // Brings every phone behind the world's now up to it with one frame.
  void catchUp(const AfterFrame& afterFrame);

  // Where a phone stands on the world's clock: the moment of its last frame (or of its addition),
  // and the next frame it asked for.
  struct PhoneClock {
    double at = 0;
    double due = 0;
    double step = 0;  // from `at` to `due` as the phone asked for it
    bool stale = true;
    engine::Device* device = nullptr;  // the phone's, looked up once: each step asks every phone
  };

  ScratchDir dataDir_;
  double now_ = 0;
  bool together_ = false;
  server::TimerQueue timers_;
  std::optional<server::TimerQueue::Duration> serverDue_;
  bool serverDueKnown_ = false;
  server::LocalServer server_;
  std::vector<std::unique_ptr<Phone>> phones_;
  std::vector<PhoneClock> clocks_;  // one per phone
};

}  // namespace sim
