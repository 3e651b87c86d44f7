/*
 * Runs script lines against a live window, one at a time. start() strips a line and offers it to
 * windowCommand(); a verb unknown there goes on to the engine's automation. Commands that need
 * time only record a deadline, and perhaps a condition, and return Running. The caller then lets
 * frames pass and calls poll() after each until it gives Done or Failed. There is one set of wait
 * state, so the next line must not start before that.
 */
#include "app/desktop/window_script.h"

#include <charconv>
#include <cmath>
#include <ostream>

#include "app/desktop/desktop_window.h"
#include "engine/automation.h"
#include "engine/canvas.h"
#include "engine/device.h"
#include "engine/game_object.h"
#include "engine/platform.h"
#include "engine/pointer.h"

namespace app {
namespace {

// The result is a view into the caller's characters. A carriage return is dropped at the end, so
// lines with Windows endings read the same.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Splits at the first space, not at a tab, and expects trimmed input: "click  Menu/Play Button"
// gives "click" and "Menu/Play Button". Without a space the second part is empty.
std::pair<std::string_view, std::string_view> splitWord(std::string_view line) {
  const auto blank = line.find(' ');
  if (blank == std::string_view::npos) return {line, {}};
  return {line.substr(0, blank), trim(line.substr(blank + 1))};
}

// The whole text must be the number: "5s" is refused because parsing stops before the s, and empty
// text is refused too.
bool parseNumber(std::string_view text, double& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc{} && end == text.data() + text.size();
}

// "X Y" as two numbers.
bool parsePoint(std::string_view rest, engine::Vec2& point) {
  // Everything after the first blank counts as Y, so "10 20 30" fails on "20 30".
  const auto [x, y] = splitWord(rest);
  return parseNumber(x, point.x) && parseNumber(y, point.y);
}

std::string pathOrDash(const engine::GameObject* object) { return object ? object->path() : "-"; }

}  // namespace

WindowScript::WindowScript(engine::Device& device, engine::Automation& automation, DesktopWindow& window,
                           std::ostream& out)
    : device_(device), automation_(automation), window_(window), out_(out) {}

WindowScript::Result WindowScript::start(std::string_view line, std::string& error) {
  // The line is cut at its first '#', wherever that stands: "text a#b" types just "a".
  line = trim(line.substr(0, line.find('#')));
  if (line.empty()) return Result::Done;
  const auto [verb, rest] = splitWord(line);
  bool handled = false;
  // An unknown verb also returns Done, so `handled` is what tells it from a finished command.
  const Result result = windowCommand(verb, rest, error, handled);
  if (handled) return result;
  return automation_.runCommand(line, out_, error) ? Result::Done : Result::Failed;
}

WindowScript::Result WindowScript::poll(std::string& error) {
  if (waitFor_) {
    engine::DeviceScope scope(device_);
    // The condition is tested before the deadline, so one that comes true in the very frame that
    // passes waitEnd_ still succeeds. Both endings clear waitFor_; otherwise a later plain wait
    // would be taken for a conditional one.
    if (waitFor_()) {
      waitFor_ = nullptr;
      return Result::Done;
    }
    if (device_.realTime() < waitEnd_) return Result::Running;
    waitFor_ = nullptr;
    error = "timed out waiting for " + waitDescription_;
    return Result::Failed;
  }
  // For a plain wait, reaching the deadline is success.
  return device_.realTime() < waitEnd_ ? Result::Running : Result::Done;
}

WindowScript::Result WindowScript::windowCommand(std::string_view verb, std::string_view rest, std::string& error,
                                                 bool& handled) {
  handled = true;
  if (verb == "wait") {
    double seconds = 0;
    if (!parseNumber(rest, seconds) || seconds < 0) {
      error = "wait needs a number of seconds";
      return Result::Failed;
    }
    // Measured on the real clock, so a changed time scale does not shorten or stretch the wait.
    waitEnd_ = device_.realTime() + seconds;
    return Result::Running;
  }
  if (verb == "waitfor") {
    const auto [path, fragment] = splitWord(rest);
    if (path.empty() || fragment.empty()) {
      error = "waitfor needs a path and a fragment";
      return Result::Failed;
    }
    waitDescription_ = "\"" + std::string(fragment) + "\" in " + std::string(path);
    // The lambda owns copies of both strings: the views point into the command line, which may be
    // gone when poll() calls it. The fragment is all the text after the path, so it may contain
    // spaces.
    waitFor_ = [this, path = std::string(path), fragment = std::string(fragment)] {
      const auto view = automation_.read(path);
      return view && engine::Automation::describe(*view).find(fragment) != std::string::npos;
    };
    waitEnd_ = device_.realTime() + kWaitForSeconds;
    return Result::Running;
  }
  if (verb == "await-scene") {
    const auto [scene, secondsText] = splitWord(rest);
    double seconds = kWaitForSeconds;
    // Seconds are checked only when given: "await-scene Menu 5" sets a limit of 5, while
    // "await-scene Menu" keeps the default of 15.
    if (scene.empty() || (!secondsText.empty() && (!parseNumber(secondsText, seconds) || seconds < 0))) {
      error = "await-scene needs a scene name and optionally seconds";
      return Result::Failed;
    }
    waitDescription_ = "scene " + std::string(scene);
    waitFor_ = [this, scene = std::string(scene)] { return device_.scenes().activeScene() == scene; };
    waitEnd_ = device_.realTime() + seconds;
    return Result::Running;
  }
  if (verb == "speed") {
    double factor = 0;
    if (!parseNumber(rest, factor) || factor <= 0 || factor > kLargestSpeed) {
      // The cast makes the message say 50 rather than 50.000000.
      error = "speed needs a factor above 0, at most " + std::to_string(int(kLargestSpeed));
      return Result::Failed;
    }
    device_.timeScale = factor;
    return Result::Done;
  }
  if (verb == "click") {
    const engine::GameObject* object = automation_.find(rest);
    if (!object || !object->activeInHierarchy()) {
      error = "no shown object " + std::string(rest);
      return Result::Failed;
    }
    window_.queueClick(engine::placementOf(*object).centre);
    return Result::Done;
  }
  if (verb == "where") {
    const engine::GameObject* object = automation_.find(rest);
    if (!object) {
      error = "no object " + std::string(rest);
      return Result::Failed;
    }
    const engine::Placement place = engine::placementOf(*object);
    // The half extents are vectors, so their doubled lengths give the size of a turned object too:
    // a halfWidth of (3, 4) has length 5 and prints a width of 10.
    out_ << "where " << object->path() << " " << place.centre.x << " " << place.centre.y << " "
         << 2 * std::hypot(place.halfWidth.x, place.halfWidth.y) << " "
         << 2 * std::hypot(place.halfHeight.x, place.halfHeight.y) << "\n";
    return Result::Done;
  }
  if (verb == "clickat" || verb == "pick") {
    engine::Vec2 point;
    if (!parsePoint(rest, point)) {
      error = std::string(verb) + " needs a canvas point X Y";
      return Result::Failed;
    }
    if (verb == "clickat") {
      window_.queueClick(point);
      return Result::Done;
    }
    const engine::PointerHit hit = engine::pointerHit(device_, point);
    out_ << "pick " << rest << " scene=" << device_.scenes().activeScene() << " top=" << pathOrDash(hit.top)
         << " widget=" << pathOrDash(hit.widget) << "\n";
    return Result::Done;
  }
  if (verb == "key") {
    if (rest == "escape") {
      window_.queueKey(SDLK_ESCAPE);
    } else if (rest == "backspace") {
      window_.queueKey(SDLK_BACKSPACE);
    } else if (rest == "return") {
      window_.queueKey(SDLK_RETURN);
    } else if (rest == "paste") {
      // The modifier is needed because WindowInput::key() pastes on v only while Ctrl is held.
      window_.queueKey(SDLK_v, KMOD_LCTRL);
    } else {
      error = "unknown key " + std::string(rest);
      return Result::Failed;
    }
    return Result::Done;
  }
  if (verb == "text") {
    window_.queueText(std::string(rest));
    return Result::Done;
  }
  if (verb == "screenshot") {
    if (rest.empty()) {
      error = "screenshot needs a file";
      return Result::Failed;
    }
    if (!window_.screenshot(std::string(rest), error)) return Result::Failed;
    out_ << "screenshot " << rest << "\n";
    return Result::Done;
  }
  if (verb == "size") {
    engine::Vec2 size;
    // Sizes below 1 are refused because the cast below truncates, and 0.5 would become 0.
    if (!parsePoint(rest, size) || size.x < 1 || size.y < 1) {
      error = "size needs a width and a height";
      return Result::Failed;
    }
    window_.resize(static_cast<int>(size.x), static_cast<int>(size.y));
    return Result::Done;
  }
  if (verb == "pictures") {
    out_ << "missing pictures:";
    for (const auto& id : window_.pictures().missing()) out_ << " " << id;
    out_ << "\n";
    return Result::Done;
  }
  if (verb == "close") {
    // Goes through SDL's event queue, as the window's close button does, whereas "quit" below asks
    // the platform directly.
    SDL_Event event{};
    event.type = SDL_QUIT;
    SDL_PushEvent(&event);
    return Result::Done;
  }
  if (verb == "quit") {
    device_.platform().quit();
    return Result::Done;
  }
  handled = false;
  return Result::Done;
}

}  // namespace app
