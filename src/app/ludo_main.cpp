// The game client. With a display it opens the game's window and a person
// plays with the mouse and keyboard; --headless runs an automation script
// against a device on virtual time and prints what the script reads.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "ads/ad_services.h"
#include "app/client_options.h"
#include "app/client_services.h"
#include "app/desktop/command_source.h"
#include "app/desktop/desktop_window.h"
#include "app/desktop/mixer_audio.h"
#include "app/desktop/window_session.h"
#include "app/headless_commands.h"
#include "config/ad_settings.h"
#include "config/deployment_settings.h"
#include "engine/automation.h"
#include "engine/device.h"
#include "engine/log.h"
#include "services/service_hub.h"
#include "shell/desktop_notifications.h"
#include "shell/recording_notifications.h"
#include "shell/scene_catalog.h"

namespace {

// The scene a window opens with: the start scene once the game has one.
constexpr const char* kStartScene = "LoginSplash";
// Loaded when the device has no scene registered under kStartScene.
constexpr const char* kFallbackScene = "GameScene";
constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// The root is fixed when the program is built, so bundled files are found from whatever directory
// it is started in.
std::filesystem::path bundledFile(const std::filesystem::path& relative) {
  return std::filesystem::path(LUDO_SOURCE_DIR) / relative;
}

// A script is a file path, or the name of a bundled script.
std::optional<std::filesystem::path> findScript(const std::string& script) {
  // An existing file wins over a bundled script of the same name. Otherwise "play-vs-bots" becomes
  // assets/scripts/play-vs-bots.txt, while a name containing a slash is taken as a path and
  // nothing else.
  if (std::filesystem::is_regular_file(script)) return std::filesystem::path(script);
  const auto bundled = bundledFile("assets/scripts") / (script + ".txt");
  if (script.find('/') == std::string::npos && std::filesystem::is_regular_file(bundled)) return bundled;
  return std::nullopt;
}

// Settings shared by both ways of running; runWindow() overrides some of them afterwards.
engine::Device::Options deviceOptions(const app::ClientOptions& options) {
  engine::Device::Options deviceOptions;
  deviceOptions.name = "ludo";
  deviceOptions.dataDir = options.dataDir;
  // A seed of 0 counts as none given and is replaced by a random one. runHeadless() reads the
  // result back from the device, so the automatic player gets the same seed as the device.
  deviceOptions.seed = options.seed ? options.seed : std::random_device{}();
  deviceOptions.echoLog = options.echoLog;
  deviceOptions.realHttp = true;
  deviceOptions.realTime = app::ClientServices::wanted(options);
  return deviceOptions;
}

// Everything the game needs on its device, the same with or without a window.
void prepareDevice(engine::Device& device, engine::Automation& automation) {
  ads::AdServices::install(device, config::AdSettings::active());
  shell::registerScenes(device);
  shell::registerAutomationCommands(automation, device);
}

// Returns 0 when the script succeeds, 1 when it fails and 2 when it cannot be found. The device is
// declared first because the automation and the notifications refer to it and must be destroyed
// before it.
int runHeadless(const app::ClientOptions& options) {
  engine::Device device(deviceOptions(options));
  engine::DeviceScope scope(device);
  app::ClientServices::installFor(device, options);
  engine::Automation automation(device);
  prepareDevice(device, automation);
  app::registerHeadlessCommands(automation, device, device.options().seed);
  shell::RecordingNotifications notifications(device);
  // The hub is given a plain address, so the notifications object has to stay alive while the
  // script runs.
  services::ServiceHub::of(device).notifications = &notifications;

  const auto script = findScript(options.script);
  if (!script) {
    std::cerr << "ludo: no script " << options.script << " (a file, or one of the bundled names)\n";
    return 2;
  }
  std::ifstream in(*script);
  return automation.runScript(in, std::cout) ? 0 : 1;
}

// An empty result means that the named script was not found. Running without a script is a valid
// source of its own, so the two cases stay apart.
std::optional<app::CommandSource> windowCommands(const app::ClientOptions& options) {
  if (options.script.empty()) return app::CommandSource::none();
  if (options.script == "-") return app::CommandSource::standardInput();
  const auto script = findScript(options.script);
  if (!script) return std::nullopt;
  return app::CommandSource::file(*script);
}

int runWindow(const app::ClientOptions& options) {
  // Resolved before the device and window are created, so a mistyped script name ends the program
  // without a window appearing.
  auto commands = windowCommands(options);
  if (!commands) {
    std::cerr << "ludo: no script " << options.script << " (a file, one of the bundled names, or -)\n";
    return 2;
  }
  engine::Device::Options settings = deviceOptions(options);
  // A window follows the wall clock whether or not client services are wanted, unlike a headless
  // device.
  settings.realTime = true;
  settings.realPlatform = true;
  engine::Device device(settings);
  engine::DeviceScope scope(device);
  app::ClientServices::installFor(device, options);
  engine::Automation automation(device);
  prepareDevice(device, automation);
  shell::DesktopNotifications notifications(device);
  services::ServiceHub::of(device).notifications = &notifications;

  app::DesktopWindow::Options look;
  look.pictures = bundledFile("assets/pictures");
  look.font = kFont;
  look.width = options.windowWidth;
  look.height = options.windowHeight;
  look.software = options.softwareRenderer;
  std::string error;
  auto window = app::DesktopWindow::open(device, look, error);
  if (!window) {
    std::cerr << "ludo: " << error << " (without a display, use --headless)\n";
    return 1;
  }
  // Declared after the device and therefore destroyed before it, which is why the output is
  // detached by hand at the end. It is attached before the first scene loads, so sounds begun
  // there already have it.
  auto speakers = app::MixerAudio::open(bundledFile("assets/sounds"), device.log());
  device.setAudioOutput(speakers.get());
  device.scenes().loadScene(device.scenes().hasScene(kStartScene) ? kStartScene : kFallbackScene);
  const int code = app::runWindowSession(device, automation, *window, std::move(*commands));
  // The scene's sounds are destroyed with the device, after the speakers.
  device.setAudioOutput(nullptr);
  return code;
}

}  // namespace

// Exit code 2 stands for a start that was refused: a bad command line, unreadable settings or an
// unknown script. Otherwise the code comes from the run itself.
int main(int argc, char** argv) {
  std::string error;
  const auto options = app::ClientOptions::parse(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!options) {
    std::cerr << "ludo: " << error << "\n" << app::ClientOptions::usage();
    return 2;
  }
  if (options->help) {
    std::cout << app::ClientOptions::usage();
    return 0;
  }
  // Settings named on the command line replace the bundled file; the two are not merged.
  const auto settingsFile = options->settings.empty() ? bundledFile("config/deployment.conf") : options->settings;
  const auto settings = config::DeploymentSettings::load(settingsFile, error);
  if (!settings) {
    std::cerr << "ludo: " << error << "\n";
    return 2;
  }
  // Applied before either kind of run creates its device, so the setup done there already finds
  // these settings in force.
  settings->apply();

  if (!options->headless) return runWindow(*options);
  // The parsed options are const, so the default script goes into a copy. Only a headless run
  // needs one, since a window without a script is simply played by hand.
  app::ClientOptions headless = *options;
  if (headless.script.empty()) headless.script = "play-vs-bots";
  return runHeadless(headless);
}
