#include "sim/scratch_dir.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace sim {

namespace {

// A simulated phone's preferences and the server's files are written and
// synced to disk otherwise, at a few milliseconds of system time per match.
std::filesystem::path tempFolder() {
  const char* chosen = std::getenv("TMPDIR");
  std::error_code ec;
  if ((chosen == nullptr || *chosen == '\0') && std::filesystem::is_directory("/dev/shm", ec) &&
      ::access("/dev/shm", W_OK) == 0)
    return "/dev/shm";
  return std::filesystem::temp_directory_path();
}

}  // namespace

// mkdtemp picks a name nobody else holds, so worlds of parallel test processes never share a folder.
ScratchDir::ScratchDir(const std::string& name) {
  std::string pattern = (tempFolder() / ("ludo-sim-" + name + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a scratch folder for " + name);
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace sim
