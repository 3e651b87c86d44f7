#include "app/desktop/mixer_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "engine/log.h"

namespace app {
namespace {

constexpr int kRate = 44100;
constexpr int kOutputChannels = 2;
// About 23 ms at 44.1 kHz: a throw is heard with the tap, not after it.
constexpr int kBufferFrames = 1024;
constexpr int kFirstChannels = 16;
constexpr int kMostChannels = 64;

int mixerVolume(double volume) { return static_cast<int>(std::lround(std::clamp(volume, 0.0, 1.0) * MIX_MAX_VOLUME)); }

// Clips are names, never paths: anything else could reach outside the folder.
bool plainName(const std::string& clip) {
  return !clip.empty() && clip.find_first_of("/\\:") == std::string::npos && clip[0] != '.';
}

}  // namespace

// The audio subsystem stays started once started, as video does: quitting it
// would unload the sound server's libraries that a leak report still names.
std::unique_ptr<MixerAudio> MixerAudio::open(std::filesystem::path folder, engine::Log& log) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    log.warn(std::string("No audio device, the game runs without sound: ") + SDL_GetError());
    return nullptr;
  }
  if (Mix_OpenAudio(kRate, AUDIO_S16SYS, kOutputChannels, kBufferFrames) != 0) {
    log.warn(std::string("No audio device, the game runs without sound: ") + Mix_GetError());
    return nullptr;
  }
  return std::unique_ptr<MixerAudio>(new MixerAudio(std::move(folder), log));
}

MixerAudio::MixerAudio(std::filesystem::path folder, engine::Log& log)
    : folder_(std::move(folder)), log_(log), owners_(static_cast<std::size_t>(Mix_AllocateChannels(kFirstChannels))) {}

MixerAudio::~MixerAudio() {
  Mix_HaltChannel(-1);
  for (auto& [clip, chunk] : chunks_) {
    if (chunk) Mix_FreeChunk(chunk);
  }
  Mix_CloseAudio();
}

Mix_Chunk* MixerAudio::chunk(const std::string& clip) {
  if (auto it = chunks_.find(clip); it != chunks_.end()) return it->second;
  Mix_Chunk* loaded = nullptr;
  const auto file = folder_ / (clip + ".wav");
  if (!plainName(clip)) {
    log_.warn("Sound " + clip + " is not a clip name");
  } else if (!(loaded = Mix_LoadWAV(file.c_str()))) {
    log_.warn("Sound " + clip + " cannot be played: " + Mix_GetError());
  }
  if (!loaded) missing_.insert(clip);
  chunks_[clip] = loaded;
  return loaded;
}

// A free channel, with more of them when all are busy (up to a limit past
// which a new sound is left out rather than cutting one short).
int MixerAudio::freeChannel() {
  for (int channel = 0; channel < static_cast<int>(owners_.size()); ++channel) {
    if (!Mix_Playing(channel)) return channel;
  }
  if (owners_.size() >= kMostChannels) return -1;
  const int first = static_cast<int>(owners_.size());
  owners_.resize(static_cast<std::size_t>(Mix_AllocateChannels(first * 2)), nullptr);
  return first < static_cast<int>(owners_.size()) ? first : -1;
}

void MixerAudio::play(const engine::AudioSource& source, const std::string& clip, double volume, bool loop,
                      bool alone) {
  if (alone) stop(source);
  Mix_Chunk* sound = chunk(clip);
  if (!sound) return;
  const int channel = freeChannel();
  if (channel < 0) return;
  Mix_Volume(channel, mixerVolume(volume));
  if (Mix_PlayChannel(channel, sound, loop ? -1 : 0) < 0) return;
  owners_[static_cast<std::size_t>(channel)] = &source;
}

void MixerAudio::stop(const engine::AudioSource& source) {
  for (std::size_t channel = 0; channel < owners_.size(); ++channel) {
    if (owners_[channel] != &source) continue;
    Mix_HaltChannel(static_cast<int>(channel));
    owners_[channel] = nullptr;
  }
}

void MixerAudio::setGlobalVolume(double volume) { Mix_MasterVolume(mixerVolume(volume)); }

int MixerAudio::playing() const { return Mix_Playing(-1); }

}  // namespace app
