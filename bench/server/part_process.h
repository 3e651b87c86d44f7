#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace bench {

// A driver process the coordinator started: its standard input and output are pipes to the
// coordinator, its standard error is the coordinator's. It inherits the coordinator's open-file limit,
// and its cores unless it is given cores of its own.
class PartProcess {
 public:
  // Starts program with args, on `cores` when there are any; throws std::runtime_error when it cannot.
  PartProcess(const std::string& program, const std::vector<std::string>& args, const std::vector<int>& cores = {});
  // Closes its input, waits a few seconds for it to end, then kills it.
  ~PartProcess();
  PartProcess(const PartProcess&) = delete;
  PartProcess& operator=(const PartProcess&) = delete;

  pid_t pid() const { return pid_; }
  // One line to its input; false when it is gone.
  bool send(const std::string& line);
  // Its next line of output, or nothing when it ended or stayed silent past the deadline.
  std::optional<std::string> receive(std::chrono::milliseconds deadline);

 private:
  pid_t pid_ = -1;
  int toChild_ = -1;
  int fromChild_ = -1;
  std::string buffered_;
};

}  // namespace bench
