#include "engine/audio_source.h"

#include "engine/device.h"

namespace engine {

void AudioSource::play() { playOneShot(clip); }

void AudioSource::playOneShot(const std::string& oneShot) {
  playing_ = true;
  ++playCount_;
  lastClip_ = oneShot;
}

double AudioSource::effectiveVolume() const { return volume * device().audioVolume; }

}  // namespace engine
