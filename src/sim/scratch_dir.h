#pragma once

#include <filesystem>
#include <string>

namespace sim {

// A fresh folder of its own under the temp folder ($TMPDIR, or else /dev/shm where there is one:
// in memory, since nothing in it outlives the run), removed with its contents when the owner ends;
// every simulated phone and the in-process server keep their data in one.
class ScratchDir {
 public:
  // Creates the folder; throws std::runtime_error when the temp folder refuses.
  explicit ScratchDir(const std::string& name);
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace sim
