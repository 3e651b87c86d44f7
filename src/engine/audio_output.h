#pragma once

#include <string>

namespace engine {

class AudioSource;

// Where a device's sounds are heard. A device without one (headless runs,
// tests) plays nothing audible; its AudioSources record their plays either
// way. Sources are keys here, never read: a back end may outlive them.
class AudioOutput {
 public:
  virtual ~AudioOutput() = default;

  // Starts `clip` for `source` at the source's own `volume` (0..1), once or
  // looping until stopped; the source's earlier sound, if any, goes on
  // unless `alone` (a play replaces, a one-shot adds).
  virtual void play(const AudioSource& source, const std::string& clip, double volume, bool loop, bool alone) = 0;
  // Silences every sound of `source`.
  virtual void stop(const AudioSource& source) = 0;
  // The loudness of everything, playing or to come (0..1).
  virtual void setGlobalVolume(double volume) = 0;
};

}  // namespace engine
