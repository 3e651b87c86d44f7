#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/audio_output.h"

struct Mix_Chunk;

namespace engine {
class Log;
}

namespace app {

// A device's sounds on the desktop's speakers, through SDL_mixer: clip
// "<name>" is <folder>/<name>.wav, loaded on its first play; every sound has
// a channel of its own, so several are heard at once.
class MixerAudio : public engine::AudioOutput {
 public:
  // Opens the default audio device. Without one (a server, CI, a machine
  // without sound) it logs that once and returns null: the game runs on silently.
  static std::unique_ptr<MixerAudio> open(std::filesystem::path folder, engine::Log& log);
  ~MixerAudio() override;
  MixerAudio(const MixerAudio&) = delete;
  MixerAudio& operator=(const MixerAudio&) = delete;

  void play(const engine::AudioSource& source, const std::string& clip, double volume, bool loop,
            bool alone) override;
  void stop(const engine::AudioSource& source) override;
  void setGlobalVolume(double volume) override;

  // How many sounds are being heard now.
  int playing() const;
  // Clips asked for that have no playable file, in order of name.
  const std::set<std::string>& missing() const { return missing_; }

 private:
  MixerAudio(std::filesystem::path folder, engine::Log& log);
  Mix_Chunk* chunk(const std::string& clip);
  int freeChannel();

  std::filesystem::path folder_;
  engine::Log& log_;
  std::map<std::string, Mix_Chunk*> chunks_;  // null: no playable file
  std::set<std::string> missing_;
  std::vector<const engine::AudioSource*> owners_;  // by channel
};

}  // namespace app
