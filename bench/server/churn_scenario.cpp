/*
 * Loads the server with connections that upgrade and then stay silent, and records its memory
 * meanwhile. Each client runs a loop of connect, write, read and pause on one io thread, while the
 * calling thread samples the server process. The two threads meet only in the shared block of
 * settings and counters. At the end the io thread is stopped and joined before the final counts
 * are read.
 */
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/json/array.hpp>
#include <array>
#include <atomic>
#include <memory>
#include <random>
#include <thread>

#include "bench/server/measurement.h"
#include "bench/server/scenarios.h"
#include "bench/server/server_probe.h"

namespace bench {
namespace json = boost::json;
namespace asio = boost::asio;
using asio::ip::tcp;

namespace {

constexpr auto kSampleInterval = std::chrono::seconds(5);

// One client that upgrades to /rooms, never authenticates, and either waits for the server to
// close it (its authentication deadline) or leaves after a while of its own; then comes back.
class ChurnClient : public std::enable_shared_from_this<ChurnClient> {
 public:
  // The endpoint and the request are plain data: they must be set before the io thread runs and
  // stay unchanged after. The flag and the counters are atomic because both threads use them.
  struct Shared {
    tcp::endpoint endpoint;
    std::string request;
    std::atomic<bool> running{true};
    std::atomic<std::uint64_t> connections{0};
    std::atomic<std::uint64_t> closedByServer{0};
    std::atomic<std::uint64_t> refused{0};
  };

  ChurnClient(asio::io_context& io, Shared& shared, std::uint64_t seed)
      : io_(io), shared_(shared), socket_(io), leave_(io), random_(seed) {}

  // Needs a client owned by a shared_ptr. Each pending handler holds a reference to it, so the
  // client lives as long as its loop goes on, without an owner elsewhere.
  void start() {
    if (!shared_.running) return;
    socket_ = tcp::socket(io_);
    socket_.async_connect(shared_.endpoint, [self = shared_from_this()](const boost::system::error_code& ec) {
      if (ec) return self->again(true);
      // Counted once TCP connects, before the upgrade is sent, so refused connections are
      // included.
      ++self->shared_.connections;
      // Asio does not copy the bytes: all clients send from the one shared string.
      asio::async_write(self->socket_, asio::buffer(self->shared_.request),
                        [self](const boost::system::error_code& wec, std::size_t) {
                          if (wec) return self->again(true);
                          self->read();
                        });
      // A third leave on their own before the deadline; the rest stay until the server ends them.
      std::uniform_int_distribution<int> ms(200, 15000);
      self->leave_.expires_after(std::chrono::milliseconds(ms(self->random_)));
      self->leave_.async_wait([self](const boost::system::error_code& tec) {
        boost::system::error_code ignored;
        // Closing the socket aborts the pending read or write, whose handler then calls again; the
        // timer itself does not restart the client.
        if (!tec) self->socket_.close(ignored);
      });
    });
  }

 private:
  void read() {
    socket_.async_read_some(asio::buffer(buffer_), [self = shared_from_this()](const boost::system::error_code& ec,
                                                                                std::size_t n) {
      if (!ec) {
        // "HTTP/1.1 503" is exactly 12 characters. Only a read that begins with them counts, so a
        // status line split earlier across two reads is missed.
        if (n >= 12 && std::string_view(self->buffer_.data(), 12) == "HTTP/1.1 503") ++self->shared_.refused;
        return self->read();
      }
      // Only an orderly end by the server counts, not a reset or the client's own leaving. A
      // refused client whose connection then ends this way is in both counters.
      if (ec == asio::error::eof) ++self->shared_.closedByServer;
      self->again(false);
    });
  }

  void again(bool failed) {
    // The same timer serves for leaving and for the pause, so the leave wait is cancelled before
    // it is set anew.
    leave_.cancel();
    boost::system::error_code ignored;
    socket_.close(ignored);
    if (!shared_.running) return;
    // After a failed connect or write the client waits 100 ms, so that a server not accepting is
    // not hammered; otherwise 10 ms.
    leave_.expires_after(std::chrono::milliseconds(failed ? 100 : 10));
    leave_.async_wait([self = shared_from_this()](const boost::system::error_code& ec) {
      if (!ec || ec == asio::error::operation_aborted) self->start();
    });
  }

  asio::io_context& io_;
  Shared& shared_;
  tcp::socket socket_;
  asio::steady_timer leave_;
  std::mt19937_64 random_;
  std::array<char, 512> buffer_{};
};

}  // namespace

// The server's resident memory, sampled every 5 s, while clients that never authenticate keep
// coming and going: it must level off rather than grow with the connections made.
json::object runUnauthenticatedChurn(const DriverOptions& o, const Target& target) {
  // The driver's limit caps both sizes: with maxClients at 500, a quick run uses 500 clients, not
  // 2000.
  const std::size_t clients = std::min<std::size_t>(o.quick ? 2000 : 10000, o.maxClients);
  const auto length = o.quick ? std::chrono::seconds(15) : std::chrono::seconds(60);
  json::object record = runRecord(o, 1);
  const ServerProbe probe(o.serverPid);
  ChurnClient::Shared shared;
  shared.endpoint = target.endpoint;
  shared.request = "GET /rooms HTTP/1.1\r\nHost: " + target.host +
                   "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                   "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
  // Declared after shared and so destroyed before it: handlers still pending after stop hold
  // clients that refer to shared.
  asio::io_context io;
  for (std::size_t i = 0; i < clients; ++i) std::make_shared<ChurnClient>(io, shared, o.seed + i)->start();
  std::thread thread([&] { io.run(); });  // one thread: a client's handlers never overlap

  json::array samples;
  const auto start = Clock::now();
  // The time is checked before each sleep, so a quick run normally takes three samples, at about
  // 5, 10 and 15 s, and a full one twelve. A server that dies ends the loop after the current
  // sample.
  while (Clock::now() - start < length && probe.alive()) {
    std::this_thread::sleep_for(kSampleInterval);
    samples.push_back(json::object{
        {"t_s", std::chrono::duration<double>(Clock::now() - start).count()},
        {"rss_bytes", probe.residentBytes()},
        {"connections_made", shared.connections.load()}});
  }
  shared.running = false;
  io.stop();
  thread.join();
  record["clients"] = clients;
  record["connections_made"] = shared.connections.load();
  record["closed_by_server"] = shared.closedByServer.load();
  record["refused_full"] = shared.refused.load();
  record["rss_samples"] = std::move(samples);
  if (!probe.alive()) failedAt(record, "the server died");
  return record;
}

}  // namespace bench
