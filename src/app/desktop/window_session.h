#pragma once

#include "app/desktop/command_source.h"

namespace engine {
class Automation;
class Device;
}  // namespace engine

namespace app {

class DesktopWindow;

// Runs the window until the game quits (the window closed, the game or a
// command asked to): up to 60 frames a second on the wall clock, the
// source's commands between frames. A failing command of a script file
// ends the session with 1; on standard input it is answered "error: ..."
// and the session goes on, and the end of input quits. Returns the exit code.
int runWindowSession(engine::Device& device, engine::Automation& automation, DesktopWindow& window,
                     CommandSource commands);

}  // namespace app
