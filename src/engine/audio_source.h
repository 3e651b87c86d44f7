#pragma once

#include <string>

#include "engine/component.h"

namespace engine {

// A sound player. Headless devices play nothing audible; the plays are counted
// so that tests hear what a player would.
class AudioSource : public Component {
 public:
  explicit AudioSource(std::string clip = {}) : clip(std::move(clip)) {}
  std::string clip;
  double volume = 1.0;
  bool loop = false;

  // Plays `clip`, or the given one-shot clip.
  void play();
  void playOneShot(const std::string& oneShot);
  void stop() { playing_ = false; }
  bool isPlaying() const { return playing_; }
  int playCount() const { return playCount_; }
  const std::string& lastClip() const { return lastClip_; }
  // Loudness after the device's global volume.
  double effectiveVolume() const;

 private:
  bool playing_ = false;
  int playCount_ = 0;
  std::string lastClip_;
};

}  // namespace engine
