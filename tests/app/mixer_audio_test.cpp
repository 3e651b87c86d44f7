// The mixer heard through SDL's disk audio driver, which writes what a sound
// card would play into a file: a match's throws and moves give sound there,
// and none at all once the settings' sound switch is off.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/desktop/mixer_audio.h"
#include "app/ludo_sim_match.h"
#include "engine/audio_source.h"
#include "engine/automation.h"
#include "engine/device.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "match/game_manager.h"
#include "match/player_object.h"
#include "rules/game_dice_controller.h"
#include "rules/ludo_pawn_controller.h"
#include "shell/settings_window.h"
#include "shell/settings_window_controller.h"
#include "support/scratch_dir.h"
#include "support/test_device.h"

namespace {

const std::filesystem::path kSounds = std::filesystem::path(LUDO_SOURCE_DIR) / "assets/sounds";

// The samples SDL's disk driver wrote for the audio device opened after
// this was made, read once the device is closed again.
class DiskAudio {
 public:
  explicit DiskAudio(const std::filesystem::path& file) : file_(file) {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file_.c_str(), 1);
  }
  // The largest sample, 0 for silence (16-bit signed).
  int peak() const {
    std::ifstream in(file_, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int largest = 0;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
      const auto sample = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[i]) |
                                                    (static_cast<std::uint8_t>(bytes[i + 1]) << 8));
      largest = std::max(largest, std::abs(static_cast<int>(sample)));
    }
    return largest;
  }
  std::uintmax_t size() const { return std::filesystem::file_size(file_); }

 private:
  std::filesystem::path file_;
};

// The real time the audio thread needs to play what was started (the
// longest clip lasts a second and a quarter).
void letThemPlay() { SDL_Delay(1500); }

// The audio thread keeps real time, and on a loaded machine it may be late:
// a test waiting for sounds to end waits for that, up to a generous limit.
template <typename Done>
bool waitForAudio(Done done) {
  for (int waited = 0; waited < 20000; waited += 50) {
    if (done()) return true;
    SDL_Delay(50);
  }
  return done();
}

int playsOf(const std::vector<engine::AudioSource*>& sources) {
  int plays = 0;
  for (const engine::AudioSource* source : sources) plays += source ? source->playCount() : 0;
  return plays;
}

struct Switch {
  const char* name;
  bool soundOn;
  friend void PrintTo(const Switch& s, std::ostream* out) { *out << s.name; }
};

class MatchSound : public testing::TestWithParam<Switch> {};

// One person and a bot; the person's scripted taps throw and move while the
// phone's sound goes to the disk driver.
TEST_P(MatchSound, AThrowAndAMoveAreHeardUnlessTheSoundSwitchIsOff) {
  testing_support::ScratchDir dir;
  DiskAudio disk(dir.path() / "speakers.raw");
  app::SimMatch::Options options;
  options.seed = 11;
  options.seats = 2;
  options.humans = 1;
  options.type = match::MyGameType::TwoPlayer;
  app::SimMatch match(options);
  match.setUp();
  engine::Device& phone = match.device(0);
  engine::DeviceScope scope(phone);
  if (!GetParam().soundOn) {
    // The switch as the settings window has it, tapped by the player.
    engine::GameObject& holder = phone.createRoot("Settings");
    phone.dontDestroyOnLoad(holder);
    shell::buildSettingsWindow(holder).gameObject().setActive(true);
    phone.runFrame(1.0 / 60);
    engine::Automation automation(phone);
    std::string error;
    ASSERT_TRUE(automation.tap("Settings/SettingsWindow/Sounds/Toggle", error)) << error;
    phone.runFrame(1.0 / 60);
  }
  auto speakers = app::MixerAudio::open(kSounds, phone.log());
  ASSERT_NE(speakers, nullptr);
  phone.setAudioOutput(speakers.get());

  match::GameManager& gm = match.gameManager(0);
  const match::PlayerObject& me = *gm.playerObjects[gm.myPlayerIndex];
  std::vector<engine::AudioSource*> throws{me.dice->getComponent<rules::GameDiceController>()->sound};
  std::vector<engine::AudioSource*> steps;
  for (engine::GameObject* pawn : me.pawns) {
    for (engine::AudioSource* step : pawn->getComponent<rules::LudoPawnController>()->sound) steps.push_back(step);
  }
  ASSERT_TRUE(match.runUntil([&] { return playsOf(throws) > 0 && playsOf(steps) > 0; }, 600))
      << "the player threw " << playsOf(throws) << " times and stepped " << playsOf(steps) << " times";
  EXPECT_TRUE(speakers->missing().empty());
  letThemPlay();
  phone.setAudioOutput(nullptr);
  speakers.reset();  // closes the device: the driver's file is complete

  ASSERT_GT(disk.size(), 0u) << "the disk driver wrote nothing";
  if (GetParam().soundOn) {
    EXPECT_GT(disk.peak(), 2000) << "the throw and the steps are heard";
  } else {
    EXPECT_EQ(disk.peak(), 0) << "nothing is heard with the sound switch off";
  }
}

INSTANTIATE_TEST_SUITE_P(Switches, MatchSound,
                         testing::Values(Switch{"SoundOn", true}, Switch{"SoundOff", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The low-time warning repeats until the clock stops it; one-shots end by
// themselves and several sounds play at once.
TEST(MixerAudio, ALoopPlaysUntilStoppedAndSoundsMix) {
  testing_support::ScratchDir dir;
  DiskAudio disk(dir.path() / "speakers.raw");
  testing_support::TestDevice device;
  auto speakers = app::MixerAudio::open(kSounds, device->log());
  ASSERT_NE(speakers, nullptr);
  device->setAudioOutput(speakers.get());
  engine::GameObject& clock = device->createRoot("Clock");
  auto& warning = clock.addComponent<engine::AudioSource>("time_warning");
  warning.loop = true;
  auto& step = clock.addComponent<engine::AudioSource>("pawn_step_1");
  warning.play();
  step.play();
  step.playOneShot("pawn_step_2");
  EXPECT_EQ(speakers->playing(), 3);
  EXPECT_TRUE(waitForAudio([&] { return speakers->playing() == 1; }))
      << "the steps ended, the warning goes on; playing: " << speakers->playing();
  letThemPlay();  // longer than the warning's one second
  EXPECT_EQ(speakers->playing(), 1) << "the warning loops on";
  warning.stop();
  EXPECT_EQ(speakers->playing(), 0);
  device->setAudioOutput(nullptr);
  speakers.reset();
  EXPECT_GT(disk.peak(), 2000);
}

// A machine without a sound card, or a sound server that refuses: the game
// goes on without sound and says so once.
TEST(MixerAudio, WithoutAnAudioDeviceTheGameRunsSilentlyAndSaysSoOnce) {
  DiskAudio disk("/nonexistent-folder/speakers.raw");
  testing_support::TestDevice device;
  EXPECT_EQ(app::MixerAudio::open(kSounds, device->log()), nullptr);
  auto& sound = device->createRoot("Die").addComponent<engine::AudioSource>("dice_roll");
  sound.play();
  EXPECT_EQ(sound.playCount(), 1);
  int said = 0;
  for (const auto& line : device->log().lines()) said += line.find("No audio device") != std::string::npos;
  EXPECT_EQ(said, 1);
}

}  // namespace
