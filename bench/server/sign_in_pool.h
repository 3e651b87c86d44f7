#pragma once

#include <boost/asio/io_context.hpp>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "bench/server/bench_client.h"
#include "bench/server/window_metrics.h"

namespace bench {

// Signs simulated players in with the backend over HTTP, as the game does before it connects to
// the room service: LoginWithCustomID (the account is created on first use), then
// GetRoomServiceToken with the session ticket. A few keep-alive connections work through the queue.
class SignInPool {
 public:
  SignInPool(boost::asio::io_context& io, const Target& target, WindowMetrics& metrics);
  ~SignInPool();
  SignInPool(const SignInPool&) = delete;
  SignInPool& operator=(const SignInPool&) = delete;

  // Every client gets its user id and token, or counts as an error; done(failed) follows, once.
  void run(std::vector<BenchClient*> clients, int lanes, std::function<void(std::size_t)> done);

 private:
  class Lane;
  friend class Lane;

  BenchClient* take();
  void laneFinished();
  void failed(BenchClient& client, std::string_view why);

  boost::asio::io_context& io_;
  const Target& target_;
  WindowMetrics& metrics_;
  std::deque<BenchClient*> queue_;
  std::vector<std::shared_ptr<Lane>> lanes_;
  std::function<void(std::size_t)> done_;
  int running_ = 0;
  std::size_t failures_ = 0;
};

}  // namespace bench
