#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace engine {

// What the game asks of the device it runs on. Implementations record what
// they were asked so tests can check it. Main thread only.
class Platform {
 public:
  virtual ~Platform() = default;

  // Feedback
  virtual void vibrate() = 0;
  // Keeps the screen on while a match runs; off lets it sleep again.
  virtual void setKeepAwake(bool on) = 0;

  // Leaving the game: links, shares and pictures
  // Opens an http, https or market link outside the game; false when the
  // link is refused or no opener could be started.
  virtual bool openUrl(const std::string& url) = 0;
  // Offers `text`, with a picture when given, to the device's sharing.
  virtual bool share(const std::string& text, const std::optional<std::filesystem::path>& screenshot) = 0;
  // Saves the current screen as a PNG at `path`; false when none was taken.
  virtual bool screenshot(const std::filesystem::path& path) = 0;

  // Network: whether the device has a network connection at all.
  virtual bool reachable() = 0;

  // Lifetime: asks the application to end; the loop reads quitRequested().
  virtual void quit() = 0;
  virtual bool quitRequested() const = 0;
};

}  // namespace engine
