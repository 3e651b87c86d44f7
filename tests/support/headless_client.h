#pragma once

// One `ludo --headless` process against a ludo-server on a loopback port, on its own data folder
// (a run on the same folder is the same phone started again): started at once, read to its end
// later, so that several clients play at the same time.
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>

namespace testing_support {

class HeadlessClient {
 public:
  // `options`: further command-line options of the client ("--settings FILE --seed 5").
  HeadlessClient(const std::string& binary, const std::filesystem::path& data, unsigned short port,
                 const std::string& script, const std::string& options = "") {
    const std::string command = binary + " --headless --server ws://127.0.0.1:" + std::to_string(port) +
                                " --data " + data.string() + " --script " + script +
                                (options.empty() ? "" : " " + options) + " 2>&1";
    pipe_ = ::popen(command.c_str(), "r");
  }
  ~HeadlessClient() { finish(); }
  HeadlessClient(const HeadlessClient&) = delete;
  HeadlessClient& operator=(const HeadlessClient&) = delete;

  // Reads the output to the end; the exit code of the client.
  int finish() {
    if (pipe_ == nullptr) return exitCode_;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe_)) out += buffer;
    const int status = ::pclose(pipe_);
    pipe_ = nullptr;
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return exitCode_;
  }

  // The name the client's player has in the menu.
  std::string playerName() const {
    std::smatch m;
    return std::regex_search(out, m, std::regex("TopBar/PlayerName shown text=\"([^\"]*)\"")) ? m[1].str() : "";
  }
  bool says(const std::string& fragment) const { return out.find(fragment) != std::string::npos; }

  std::string out;

 private:
  FILE* pipe_ = nullptr;
  int exitCode_ = -1;
};

}  // namespace testing_support
