/*
 * Drives the window in turns: start the commands that are due, run one frame with the elapsed
 * time, poll a command that is still waiting, then sleep out the rest of the sixtieth of a second.
 * While `running` is set no further line is read, which keeps the commands in order.
 */
#include "app/desktop/window_session.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <thread>

#include "app/desktop/desktop_window.h"
#include "app/desktop/window_script.h"
#include "engine/device.h"
#include "engine/platform.h"

namespace app {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::duration<double> kFrame{1.0 / 60};
// A frame longer than this (a stall, a debugger) counts as this much game time.
constexpr double kLongestStep = 0.1;

}  // namespace

int runWindowSession(engine::Device& device, engine::Automation& automation, DesktopWindow& window,
                     CommandSource commands) {
  WindowScript script(device, automation, window, std::cout);
  bool running = false;
  // Returns false when the session must end. Running prints nothing, so an interactive command is
  // answered once, when it finishes.
  auto report = [&](WindowScript::Result result, const std::string& error) {
    if (result == WindowScript::Result::Running) return true;
    if (commands.interactive()) {
      std::cout << (result == WindowScript::Result::Done ? "ok" : "error: " + error) << std::endl;
      return true;
    }
    if (result == WindowScript::Result::Failed) {
      std::cout << "script line " << commands.lineNumber() << ": " << error << std::endl;
      return false;
    }
    return true;
  };

  auto last = Clock::now();
  while (!device.platform().quitRequested()) {
    const auto frameStart = Clock::now();
    std::string error;
    // Commands that finish at once share a turn; the loop stops at the first that waits or when no
    // line is ready.
    while (!running) {
      const auto line = commands.next();
      if (!line) break;
      const WindowScript::Result result = script.start(*line, error);
      if (!report(result, error)) return 1;
      running = result == WindowScript::Result::Running;
    }
    // A finished script file leaves the window open.
    if (commands.interactive() && commands.exhausted() && !running) break;
    const double dt = std::min(kLongestStep, std::chrono::duration<double>(frameStart - last).count());
    last = frameStart;
    window.frame(dt);
    if (running) {
      const WindowScript::Result result = script.poll(error);
      if (!report(result, error)) return 1;
      running = result == WindowScript::Result::Running;
    }
    // Counted from the turn's start, so 10 ms of work leaves under 7 ms of sleep.
    std::this_thread::sleep_until(frameStart + std::chrono::duration_cast<Clock::duration>(kFrame));
  }
  return 0;
}

}  // namespace app
