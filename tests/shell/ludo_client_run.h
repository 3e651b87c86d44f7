#pragma once

// `ludo --headless` as a player's program: a ludo-server process on a free
// loopback port, and client runs with a script, each on a data folder named
// by the test (a run on the same folder is the same phone started again).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "server/loopback_support.h"

namespace shell::test {

struct ClientRun {
  int exitCode = -1;
  std::string out;
  // The line of `read PATH`, or empty when the output has none.
  std::string line(const std::string& path) const {
    const auto at = out.find(path + " ");
    if (at == std::string::npos) return {};
    return out.substr(at, out.find('\n', at) - at);
  }
  // The line of the last `read PATH`.
  std::string lastLine(const std::string& path) const {
    const auto at = out.rfind(path + " ");
    if (at == std::string::npos) return {};
    return out.substr(at, out.find('\n', at) - at);
  }
};

class LudoClients : public ::testing::Test {
 protected:
  LudoClients()
      : dir_(std::filesystem::temp_directory_path() / ("ludo-clients-" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  ~LudoClients() override { std::filesystem::remove_all(dir_); }

  // Runs the client with a script (a file or a bundled name) on the phone's data folder.
  ClientRun ludo(const std::string& phone, const std::string& script) {
    const std::string command = std::string(LUDO_CLIENT_BINARY) +
                                " --headless --server ws://127.0.0.1:" + std::to_string(server_.port()) +
                                " --data " + (dir_ / phone).string() + " --script " + script + " 2>&1";
    ClientRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe)) run.out += buffer;
    const int status = ::pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
  }
  std::string scriptFile(const std::string& name, const std::string& text) {
    const std::filesystem::path file = dir_ / (name + ".txt");
    std::ofstream(file) << text;
    return file.string();
  }

  std::filesystem::path dir_;
  server::test::ServerProcess server_{{}};
};

}  // namespace shell::test
