// The game client. The desktop window is not part of this build yet, so the
// client runs headless: it executes an automation script against a device on
// virtual time and prints what the script reads.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "app/client_options.h"
#include "engine/automation.h"
#include "engine/device.h"
#include "config/deployment_settings.h"
#include "shell/scene_catalog.h"

namespace {

std::filesystem::path bundledFile(const std::filesystem::path& relative) {
  return std::filesystem::path(LUDO_SOURCE_DIR) / relative;
}

// A script is a file path, or the name of a bundled script.
std::optional<std::filesystem::path> findScript(const std::string& script) {
  if (std::filesystem::is_regular_file(script)) return std::filesystem::path(script);
  const auto bundled = bundledFile("assets/scripts") / (script + ".txt");
  if (script.find('/') == std::string::npos && std::filesystem::is_regular_file(bundled)) return bundled;
  return std::nullopt;
}

int runHeadless(const app::ClientOptions& options) {
  engine::Device::Options deviceOptions;
  deviceOptions.name = "ludo";
  deviceOptions.dataDir = options.dataDir;
  deviceOptions.seed = options.seed ? options.seed : std::random_device{}();
  deviceOptions.echoLog = options.echoLog;
  deviceOptions.realHttp = true;
  engine::Device device(deviceOptions);
  engine::DeviceScope scope(device);
  shell::registerScenes(device);

  engine::Automation automation(device);
  shell::registerAutomationCommands(automation, device);

  const auto script = findScript(options.script);
  if (!script) {
    std::cerr << "ludo: no script " << options.script << " (a file, or one of the bundled names)\n";
    return 2;
  }
  std::ifstream in(*script);
  return automation.runScript(in, std::cout) ? 0 : 1;
}

}  // namespace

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
  const auto settingsFile = options->settings.empty() ? bundledFile("config/deployment.conf") : options->settings;
  const auto settings = config::DeploymentSettings::load(settingsFile, error);
  if (!settings) {
    std::cerr << "ludo: " << error << "\n";
    return 2;
  }
  settings->apply();

  if (!options->headless) {
    std::cerr << "ludo: this build has no window yet; running headless\n";
  }
  app::ClientOptions headless = *options;
  if (headless.script.empty()) headless.script = "play-vs-bots";
  return runHeadless(headless);
}
