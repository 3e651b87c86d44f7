/*
 * Runs a virtual X server and a client program as child processes, so that a test can drive a
 * window through text. The display's name goes into the client's environment, so the display must
 * be up before the client starts. Commands then go down one pipe and replies come back on another,
 * one exchange at a time, until finish() closes both and reaps the child.
 */
#include "app/window_client.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace app_tests {
namespace {

// The pointers refer into args, so args must stay alive and unchanged until exec, which needs the
// closing null to find the end.
std::vector<char*> argv(std::vector<std::string>& args) {
  std::vector<char*> out;
  for (auto& a : args) out.push_back(a.data());
  out.push_back(nullptr);
  return out;
}

void stop(pid_t pid) {
  // A pid of -1 would make kill() signal every process it may reach.
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
}

}  // namespace

// Xvfb picks a free display number itself and writes it to -displayfd.
VirtualDisplay::VirtualDisplay() {
  int fds[2];
  if (::pipe(fds) != 0) {
    error_ = "no pipe";
    return;
  }
  std::vector<std::string> args = {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24",
                                   "-nolisten", "tcp", "-noreset"};
  pid_ = ::fork();
  if (pid_ == 0) {
    ::close(fds[0]);
    const int devnull = ::open("/dev/null", O_WRONLY);
    ::dup2(devnull, STDERR_FILENO);
    ::dup2(devnull, STDOUT_FILENO);
    auto list = argv(args);
    ::execvp("Xvfb", list.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  // Reading ends at the newline or at end of file. The parent has closed its own write end above,
  // so a child that fails to exec closes the last one by exiting, and number stays empty.
  std::string number;
  char c;
  while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  ::close(fds[0]);
  if (number.empty()) {
    error_ = "Xvfb did not start (is the xvfb package installed? scripts/install-deps adds it)";
    return;
  }
  name_ = ":" + number;
}

VirtualDisplay::~VirtualDisplay() { stop(pid_); }

WindowClient::WindowClient(const std::string& display, std::vector<std::string> arguments) {
  // A client that ended must not end the test when it writes to it.
  ::signal(SIGPIPE, SIG_IGN);
  int toChild[2];
  int fromChild[2];
  if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0) return;
  pid_ = ::fork();
  if (pid_ == 0) {
    ::dup2(toChild[0], STDIN_FILENO);
    ::dup2(fromChild[1], STDOUT_FILENO);
    ::close(toChild[1]);
    ::close(fromChild[0]);
    ::setenv("DISPLAY", display.c_str(), 1);
    ::unsetenv("WAYLAND_DISPLAY");
    ::setenv("SDL_VIDEODRIVER", "x11", 1);
    // No session bus: D-Bus would otherwise start a daemon of its own that
    // inherits the client's output and outlives it.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    const char* lsan = std::getenv("LSAN_OPTIONS");
    // Options already set stay in front: "a=1" becomes "a=1:print_suppressions=0:...", while unset
    // or empty adds no leading colon.
    const std::string suppressions = std::string(lsan ? lsan : "") + (lsan && *lsan ? ":" : "") +
                                     "print_suppressions=0:suppressions=" LUDO_LSAN_SUPPRESSIONS;
    ::setenv("LSAN_OPTIONS", suppressions.c_str(), 1);
    auto list = argv(arguments);
    ::execv(list[0], list.data());
    ::_exit(127);
  }
  ::close(toChild[0]);
  ::close(fromChild[1]);
  in_ = ::fdopen(toChild[1], "w");
  out_ = ::fdopen(fromChild[0], "r");
}

WindowClient::~WindowClient() {
  if (in_ || out_) finish();
}

// Reads just to the line that closes the reply, as one more read would wait for output nobody
// asked for. "ok" is dropped from the result; an "error: " line stays as its last entry.
std::vector<std::string> WindowClient::command(const std::string& line, bool& ok) {
  ok = false;
  std::vector<std::string> lines;
  if (!in_ || !out_) return lines;
  std::fprintf(in_, "%s\n", line.c_str());
  std::fflush(in_);
  char buffer[8192];
  while (std::fgets(buffer, sizeof buffer, out_)) {
    std::string reply(buffer);
    if (!reply.empty() && reply.back() == '\n') reply.pop_back();
    if (reply == "ok") {
      ok = true;
      return lines;
    }
    lines.push_back(reply);
    if (reply.rfind("error: ", 0) == 0) return lines;
  }
  lines.push_back("(the client ended)");
  return lines;
}

std::vector<std::string> WindowClient::run(const std::string& line) {
  bool ok = false;
  auto lines = command(line, ok);
  EXPECT_TRUE(ok) << line << " -> " << (lines.empty() ? "" : lines.back());
  return lines;
}

int WindowClient::finish() {
  if (in_) {
    std::fprintf(in_, "quit\n");
    std::fclose(in_);
    in_ = nullptr;
  }
  if (out_) {
    // Emptying the pipe before waitpid() keeps the client from blocking on a full one and never
    // exiting.
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, out_)) {
    }
    std::fclose(out_);
    out_ = nullptr;
  }
  int status = -1;
  if (pid_ > 0 && ::waitpid(pid_, &status, 0) == pid_) {
    pid_ = -1;
    // Death by a signal gives 128 plus its number, so SIGSEGV (11) reads as 139.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  return -1;
}

}  // namespace app_tests
