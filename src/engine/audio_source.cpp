#include "engine/audio_source.h"

#include "engine/audio_output.h"
#include "engine/device.h"

namespace engine {

void AudioSource::play() { start(clip, loop, true); }

void AudioSource::playOneShot(const std::string& oneShot) { start(oneShot, false, false); }

// The global volume goes to the output first, so a sound started in the
// frame the volume changed already has it.
void AudioSource::start(const std::string& sound, bool looping, bool alone) {
  playing_ = true;
  ++playCount_;
  lastClip_ = sound;
  Device& d = device();
  if (AudioOutput* output = d.audioOutput()) {
    d.applyAudioVolume();
    output->play(*this, sound, volume, looping, alone);
  }
}

void AudioSource::stop() {
  playing_ = false;
  if (AudioOutput* output = device().audioOutput()) output->stop(*this);
}

void AudioSource::OnDestroy() {
  if (AudioOutput* output = device().audioOutput()) output->stop(*this);
}

double AudioSource::effectiveVolume() const { return volume * device().audioVolume; }

}  // namespace engine
