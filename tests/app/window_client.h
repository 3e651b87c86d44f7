#pragma once

#include <sys/types.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace app_tests {

// A virtual X display of its own (Xvfb), started and stopped with the object.
class VirtualDisplay {
 public:
  VirtualDisplay();
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  // ":N", empty when Xvfb could not be started (error() says why).
  const std::string& name() const { return name_; }
  const std::string& error() const { return error_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
  std::string error_;
};

// The `ludo` client in its window on a display, driven by window commands
// on its standard input; each command is answered by its output and "ok"
// or "error: ...".
class WindowClient {
 public:
  WindowClient(const std::string& display, std::vector<std::string> arguments);
  ~WindowClient();
  WindowClient(const WindowClient&) = delete;
  WindowClient& operator=(const WindowClient&) = delete;

  // The output lines of one command; `ok` tells whether it succeeded.
  std::vector<std::string> command(const std::string& line, bool& ok);
  // The same, failing the current test when the command fails.
  std::vector<std::string> run(const std::string& line);
  // Ends the client (quit, then end of input) and returns its exit status.
  int finish();

 private:
  pid_t pid_ = -1;
  std::FILE* in_ = nullptr;
  std::FILE* out_ = nullptr;
};

}  // namespace app_tests
