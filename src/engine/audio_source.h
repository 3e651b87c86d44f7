#pragma once

#include <string>

#include "engine/component.h"

namespace engine {

// A sound player. What it plays is heard through the device's audio output,
// when it has one; either way the plays are recorded, so that tests hear what
// a player would.
class AudioSource : public Component {
 public:
  explicit AudioSource(std::string clip = {}) : clip(std::move(clip)) {}
  std::string clip;
  // The source's own loudness, 0..1, under the device's global volume.
  double volume = 1.0;
  // `play` repeats the clip until stopped (a warning that lasts).
  bool loop = false;

  // Plays `clip` in place of this source's earlier sound, or adds the given
  // clip once over whatever plays.
  void play();
  void playOneShot(const std::string& oneShot);
  void stop();
  bool isPlaying() const { return playing_; }
  int playCount() const { return playCount_; }
  const std::string& lastClip() const { return lastClip_; }
  // Loudness after the device's global volume.
  double effectiveVolume() const;

  // A destroyed source falls silent.
  void OnDestroy() override;

 private:
  void start(const std::string& sound, bool looping, bool alone);

  bool playing_ = false;
  int playCount_ = 0;
  std::string lastClip_;
};

}  // namespace engine
