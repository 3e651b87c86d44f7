#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

namespace engine {
class Automation;
class Device;
}  // namespace engine

namespace app {

class DesktopWindow;

// Automation commands run against a live window between its frames. Besides
// every engine command (load, tap, read, expect, ...), it knows what only a
// window can do:
//   wait SECONDS                 let frames pass on the wall clock
//   waitfor PATH FRAGMENT        frames until PATH's read line has FRAGMENT (15 s at most)
//   await-scene NAME [SECONDS]   frames until NAME is the active scene (15 s unless given)
//   speed FACTOR                 game time runs FACTOR times the wall clock (the device's time scale)
//   click PATH                   a mouse click at the centre of the object
//   clickat X Y                  a mouse click at a canvas point
//   pick X Y                     prints what a tap at a canvas point reaches
//   where PATH                   prints the object's centre and size on the canvas
//   key escape|backspace|return|paste   a key press (paste is Ctrl+V)
//   text TEXT                    typed text
//   screenshot FILE              saves the canvas as a PNG
//   size W H                     resizes the window
//   pictures                     prints the picture ids that have no file
//   close                        closes the window, as its close button does
//   quit                         asks the game to end
class WindowScript {
 public:
  enum class Result { Done, Running, Failed };

  static constexpr double kWaitForSeconds = 15;
  static constexpr double kLargestSpeed = 50;

  WindowScript(engine::Device& device, engine::Automation& automation, DesktopWindow& window, std::ostream& out);

  // Starts one command line: Done at once, Running while it needs frames,
  // Failed with `error` set.
  Result start(std::string_view line, std::string& error);
  // After each frame while a command runs.
  Result poll(std::string& error);

 private:
  Result windowCommand(std::string_view verb, std::string_view rest, std::string& error, bool& handled);

  engine::Device& device_;
  engine::Automation& automation_;
  DesktopWindow& window_;
  std::ostream& out_;
  // The running wait: until the device's real clock reaches waitEnd_, or
  // until waitFor_ holds (failing at waitEnd_).
  double waitEnd_ = 0;
  std::function<bool()> waitFor_;
  std::string waitDescription_;
};

}  // namespace app
