/*
 * Starts a child process with pipes on its standard input and output and exchanges lines of text
 * with it. The constructor forks and executes the program, send writes whole lines, and receive
 * gathers output in a buffer until a line is complete. The destructor closes both pipes and reaps
 * the child, by force if it does not end in time.
 */
#include "bench/server/part_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <thread>

namespace bench {

namespace {

constexpr auto kExitWait = std::chrono::seconds(10);

// Setting -1 makes a second close of the same field do nothing.
void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

PartProcess::PartProcess(const std::string& program, const std::vector<std::string>& args, const std::vector<int>& cores) {
  int in[2];
  int out[2];
  // Close-on-exec keeps these ends out of other parts started later, which would otherwise hold
  // this child's input open after the coordinator closed it. The copies dup2 makes in the child do
  // not carry the flag.
  if (::pipe2(in, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  if (::pipe2(out, O_CLOEXEC) != 0) {
    ::close(in[0]);
    ::close(in[1]);
    throw std::runtime_error("pipe failed");
  }
  std::vector<std::string> words{program};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers refer to the strings in `words`, which must stay unchanged until exec.
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  cpu_set_t set;
  CPU_ZERO(&set);
  for (const int core : cores) CPU_SET(core, &set);
  pid_ = ::fork();
  if (pid_ == 0) {
    // Before exec, so that every thread the part starts keeps to these cores.
    if (!cores.empty() && ::sched_setaffinity(0, sizeof set, &set) != 0) ::_exit(126);
    ::dup2(in[0], STDIN_FILENO);
    ::dup2(out[1], STDOUT_FILENO);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  toChild_ = in[1];
  fromChild_ = out[0];
  // The destructor does not run when the constructor throws, so the two ends are closed here.
  if (pid_ < 0) {
    closeFd(toChild_);
    closeFd(fromChild_);
    throw std::runtime_error("fork failed");
  }
}

PartProcess::~PartProcess() {
  closeFd(toChild_);
  closeFd(fromChild_);
  if (pid_ <= 0) return;
  const auto until = std::chrono::steady_clock::now() + kExitWait;
  // Zero means still running; a reaped child or an error ends the loop.
  while (::waitpid(pid_, nullptr, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= until) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

bool PartProcess::send(const std::string& line) {
  const std::string text = line + "\n";
  std::size_t done = 0;
  while (done < text.size()) {
    // A write may take only part of the text, so the loop goes on from `done`.
    const ssize_t n = ::write(toChild_, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::optional<std::string> PartProcess::receive(std::chrono::milliseconds deadline) {
  const auto until = std::chrono::steady_clock::now() + deadline;
  char chunk[65536];
  while (true) {
    // The buffer is searched before the deadline is looked at, so a line already read is returned
    // even with no time left. If one read brought two lines, the second waits here for the next
    // call.
    const std::size_t newline = buffered_.find('\n');
    if (newline != std::string::npos) {
      std::string line = buffered_.substr(0, newline);
      buffered_.erase(0, newline + 1);
      return line;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd p{fromChild_, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::nullopt;
    const ssize_t n = ::read(fromChild_, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    // At end of output a last piece without a newline is not returned.
    if (n <= 0) return std::nullopt;
    buffered_.append(chunk, static_cast<std::size_t>(n));
  }
}

}  // namespace bench
