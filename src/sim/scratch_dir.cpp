#include "sim/scratch_dir.h"

#include <stdlib.h>

#include <stdexcept>
#include <system_error>

namespace sim {

// mkdtemp picks a name nobody else holds, so worlds of parallel test processes never share a folder.
ScratchDir::ScratchDir(const std::string& name) {
  std::string pattern = (std::filesystem::temp_directory_path() / ("ludo-sim-" + name + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a scratch folder for " + name);
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace sim
