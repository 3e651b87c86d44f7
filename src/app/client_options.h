#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace app {

// The command line of `ludo`.
struct ClientOptions {
  bool headless = false;
  bool help = false;
  std::string script;
  std::string server = "ws://127.0.0.1:4747";
  bool serverGiven = false;  // --server was on the command line
  std::filesystem::path settings;
  std::filesystem::path dataDir;
  std::uint64_t seed = 0;  // 0 = draw one from the system
  bool echoLog = false;
  // The window: its size in points (0 fits the display) and SDL's software renderer.
  int windowWidth = 0;
  int windowHeight = 0;
  bool softwareRenderer = false;

  // Parses argv; on failure `error` names the offending argument.
  static std::optional<ClientOptions> parse(const std::vector<std::string>& args, std::string& error);
  static const char* usage();
};

}  // namespace app
