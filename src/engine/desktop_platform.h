#pragma once

#include <sys/types.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/platform.h"

namespace engine {

// One request made of the platform, e.g. {"openUrl", "https://..."}.
struct PlatformRequest {
  std::string what;
  std::string detail;
};

// The desktop's nearest equivalents: links open with the desktop opener
// (started directly with an argument list, never through a shell), a share is
// written to a file in the share folder, vibration and keep-awake are only
// recorded (the renderer reads keepAwake()). Every request is recorded, the
// newest kMaxRequests kept.
//
// Recorded `what` values: "vibrate", "keepAwake" (detail "on"/"off"),
// "openUrl" (detail: the address handed to the opener), "openUrlRefused"
// (detail: the address as asked), "share" (detail: the text), "screenshot"
// (detail: the path), "reachable" (detail "yes"/"no"), "quit".
class DesktopPlatform : public Platform {
 public:
  using Capture = std::function<bool(const std::filesystem::path&)>;

  struct Options {
    // Records links without starting the opener (tests, headless runs).
    bool dryRun = false;
    // Folder for shares; empty means shares are refused.
    std::filesystem::path shareDir;
    // Program that opens a link, looked up on PATH.
    std::string opener = "xdg-open";
    // Web page a "market://details?id=X" link is opened as: this plus X.
    std::string storePage = "https://play.google.com/store/apps/details?id=";
    // Fixed answer for reachable() instead of asking the interfaces.
    std::optional<bool> reachable;
  };

  static constexpr std::size_t kMaxRequests = 10000;
  static constexpr std::size_t kMaxUrlLength = 2048;

  DesktopPlatform(Options options, Log& log);
  ~DesktopPlatform() override;
  DesktopPlatform(const DesktopPlatform&) = delete;
  DesktopPlatform& operator=(const DesktopPlatform&) = delete;

  // Platform
  void vibrate() override;
  void setKeepAwake(bool on) override;
  bool openUrl(const std::string& url) override;
  bool share(const std::string& text, const std::optional<std::filesystem::path>& screenshot) override;
  bool screenshot(const std::filesystem::path& path) override;
  bool reachable() override;
  void quit() override;
  bool quitRequested() const override { return quitRequested_; }

  // Wiring and test hooks
  // The renderer's screen capture; without one screenshot() writes nothing.
  void setCapture(Capture capture);
  void setReachable(std::optional<bool> reachable);
  void setDryRun(bool dryRun);
  bool keepAwake() const { return keepAwake_; }
  const std::deque<PlatformRequest>& requests() const { return requests_; }

 private:
  void record(std::string what, std::string detail);
  bool launch(const std::string& target);
  void reapOpeners();

  Options options_;
  Log& log_;
  Capture capture_;
  std::deque<PlatformRequest> requests_;
  std::vector<pid_t> openers_;
  bool keepAwake_ = false;
  bool quitRequested_ = false;
};

}  // namespace engine
