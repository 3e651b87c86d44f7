#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/json/object.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bench/server/bench_client.h"
#include "bench/server/window_metrics.h"

namespace bench {

// One room of simulated players on one worker thread: it brings its members in (seat 0 creates the
// room by name, the others join it), then a subclass drives its traffic and checks what arrives.
class BenchRoom {
 public:
  struct Context {
    boost::asio::io_context& io;
    WindowMetrics& metrics;
    const Target& target;
    const Target* joinTarget = nullptr;  // where the seats that join go, when not to target
  };

  // Seat s signs in with the custom id userPrefix + (firstUser + s).
  BenchRoom(Context context, std::string name, int seats, const std::string& userPrefix,
            std::uint64_t firstUser);
  virtual ~BenchRoom();
  BenchRoom(const BenchRoom&) = delete;
  BenchRoom& operator=(const BenchRoom&) = delete;

  const std::string& name() const { return name_; }
  int seats() const { return static_cast<int>(clients_.size()); }
  BenchClient& client(int seat) { return *clients_[static_cast<std::size_t>(seat)]; }
  WindowMetrics& metrics() { return context_.metrics; }

  // Connects every seat and enters the room; settled(true) once all are in, settled(false) on the
  // first failure. Called once.
  void enter(std::function<void(bool)> settled);
  bool isReady() const { return ready_; }
  // Ends every connection without a word to the room.
  void close();

  // Traffic, defined by each kind of room
  virtual void start(Clock::time_point firstSend) = 0;
  virtual void stop() = 0;
  // Sends of the current window that still miss a receiver count as incomplete, with their age.
  virtual void flushIncomplete(Clock::time_point now) = 0;
  // After the final drain: receptions still owed.
  virtual std::uint64_t undelivered() const = 0;

  // What the clients report
  virtual void clientConnected(int seat);
  virtual void clientJoined(int seat, int actor);
  virtual void clientFailed(int seat, std::string_view why, bool connectionLost);
  virtual void eventArrived(int seat, int code, std::string_view content, Clock::time_point at) = 0;
  virtual void propsArrived(int seat, const boost::json::object& props, Clock::time_point at) = 0;

 protected:
  boost::asio::io_context& io() { return context_.io; }
  const Target& target() const { return context_.target; }

 private:
  void settle(bool ok);

  Context context_;
  std::string name_;
  std::vector<std::unique_ptr<BenchClient>> clients_;
  std::function<void(bool)> settled_;
  int connected_ = 0;
  int joined_ = 0;
  bool ready_ = false;
  bool closing_ = false;
};

}  // namespace bench
