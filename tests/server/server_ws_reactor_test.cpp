// The front's reactor over socket pairs: readiness reaches the right connection, a connection
// removed during a pass hears nothing more of it, and passes are spaced once wake-ups come often.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "server/net/ws_reactor.h"

namespace server::test {
namespace {

using namespace std::chrono_literals;

// One end of a socket pair, watched; the other end is the test's to write into.
struct Pair {
  Pair() { EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, fds.data()), 0); }
  ~Pair() {
    for (int fd : fds) {
      if (fd >= 0) close(fd);
    }
  }
  void poke() const { EXPECT_EQ(write(fds[1], "x", 1), 1); }
  std::array<int, 2> fds{-1, -1};
};

class Recorder : public WsReactor::Connection {
 public:
  Recorder(int fd, std::function<void()> onRead) : fd_(fd), onRead_(std::move(onRead)) {}
  void onReadable() override {
    char byte;
    while (read(fd_, &byte, 1) == 1) ++reads;
    if (onRead_) onRead_();
  }
  void onWritable() override {
    ++writables;
    if (onWrite) onWrite();
  }

  std::function<void()> onWrite;
  int reads = 0;
  int writables = 0;

 private:
  int fd_;
  std::function<void()> onRead_;
};

// A reactor on a loop of its own, with the start of every pass recorded.
struct Loop {
  explicit Loop(std::chrono::microseconds interval = 0us)
      : reactor(io, interval, [this] {
          passStarts.push_back(std::chrono::steady_clock::now());
          reactor.runPass();
        }) {}
  ~Loop() { reactor.stop(); }

  boost::asio::io_context io;
  std::vector<std::chrono::steady_clock::time_point> passStarts;
  WsReactor reactor;
};

TEST(WsReactorTest, ReadinessReachesItsConnectionOnce) {
  Loop loop;
  auto& [io, passStarts, reactor] = loop;
  Pair a, b;
  auto ra = std::make_shared<Recorder>(a.fds[0], nullptr);
  auto rb = std::make_shared<Recorder>(b.fds[0], nullptr);
  ASSERT_TRUE(reactor.add(a.fds[0], ra));
  ASSERT_TRUE(reactor.add(b.fds[0], rb));

  a.poke();
  a.poke();
  io.run_for(50ms);
  EXPECT_EQ(ra->reads, 2);
  EXPECT_EQ(rb->reads, 0);
  EXPECT_GE(passStarts.size(), 1u);

  reactor.wantWrite(b.fds[0], *rb, true);
  io.run_for(50ms);
  EXPECT_GE(rb->writables, 1);
  reactor.wantWrite(b.fds[0], *rb, false);
  const int writables = rb->writables;
  io.run_for(50ms);
  EXPECT_EQ(rb->writables, writables);
}

// Both are ready in the same pass; whichever is handled first removes the other, which must then
// not be called (its readiness was already collected) and is released only after the handler.
TEST(WsReactorTest, ConnectionRemovedDuringAPassHearsNothingMore) {
  Loop loop;
  auto& [io, passStarts, reactor] = loop;
  Pair a, b;
  Recorder* rawA = nullptr;
  Recorder* rawB = nullptr;
  bool removed = false;
  int handled = 0;
  auto ra = std::make_shared<Recorder>(a.fds[0], [&] {
    ++handled;
    if (!removed) {
      removed = true;
      reactor.remove(b.fds[0], *rawB);
    }
  });
  auto rb = std::make_shared<Recorder>(b.fds[0], [&] {
    ++handled;
    if (!removed) {
      removed = true;
      reactor.remove(a.fds[0], *rawA);
    }
  });
  rawA = ra.get();
  rawB = rb.get();
  const std::weak_ptr<Recorder> wa = ra, wb = rb;
  ASSERT_TRUE(reactor.add(a.fds[0], std::move(ra)));
  ASSERT_TRUE(reactor.add(b.fds[0], std::move(rb)));

  a.poke();
  b.poke();
  io.run_for(50ms);
  ASSERT_TRUE(removed);
  EXPECT_EQ(handled, 1) << "the removed connection was still handed its readiness";
  EXPECT_EQ(wa.expired() + wb.expired(), 1) << "the removed connection is released, the other kept";
  Recorder* kept = wa.expired() ? rawB : rawA;
  EXPECT_EQ(kept->reads, 1);
}

// Readable and writable in one event: a connection that ends while writing is not read.
TEST(WsReactorTest, ConnectionThatEndsWhileWritingIsNotRead) {
  Loop loop;
  auto& [io, passStarts, reactor] = loop;
  Pair a;
  auto ra = std::make_shared<Recorder>(a.fds[0], nullptr);
  Recorder* raw = ra.get();
  ra->onWrite = [&] { reactor.remove(a.fds[0], *raw); };
  const std::weak_ptr<Recorder> weak = ra;
  ASSERT_TRUE(reactor.add(a.fds[0], std::move(ra)));
  reactor.wantWrite(a.fds[0], *raw, true);
  a.poke();
  io.run_one_for(50ms);  // the pass: written, removed
  ASSERT_FALSE(weak.expired());
  EXPECT_EQ(weak.lock()->writables, 1);
  EXPECT_EQ(weak.lock()->reads, 0);
  io.run_for(20ms);
  EXPECT_TRUE(weak.expired());
}

// Seldom wake-ups are served at once; once eight come within the interval, the next pass waits
// until the interval after the previous one began and serves all that arrived meanwhile.
TEST(WsReactorTest, PassesAreSpacedOnlyOnceWakeUpsComeOften) {
  Loop loop(500ms);
  auto& [io, starts, reactor] = loop;
  Pair a;
  auto ra = std::make_shared<Recorder>(a.fds[0], nullptr);
  ASSERT_TRUE(reactor.add(a.fds[0], ra));
  for (int i = 0; i < 4; ++i) {
    a.poke();
    io.run_for(10ms);
  }
  EXPECT_EQ(ra->reads, 4) << "each served by a pass of its own, at once";
  EXPECT_EQ(starts.size(), 4u);

  for (int i = 0; i < 12; ++i) {
    a.poke();
    io.run_for(2ms);
  }
  EXPECT_LT(ra->reads, 16) << "the later ones wait for the spaced pass";
  io.run_for(700ms);
  EXPECT_EQ(ra->reads, 16);
  ASSERT_GT(starts.size(), 8u);
  EXPECT_LT(starts.size(), 16u) << "one pass served several";
  EXPECT_GE(starts[8] - starts[7], 500ms);
}

}  // namespace
}  // namespace server::test
