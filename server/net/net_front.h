#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "server/frame_service.h"
#include "server/net/asio_timer_driver.h"
#include "server/net/backend_worker.h"
#include "server/net/connection_tally.h"
#include "server/net/latency_histogram.h"
#include "server/net/ws_reactor.h"
#include "server/server_log.h"
#include "server/timer_queue.h"

namespace server {

class AdFolders;
class HttpSession;
class WsSession;

// The network front on one port: HTTP requests, "POST /backend/<op>" answered by the backend, and
// WebSocket upgrades on /rooms, /chat and /backend handed to their services. Everything runs on
// one Asio loop; the backend works on its own thread. Keeps every connection alive by pings and
// drops those that stop answering.
class NetFront {
 public:
  struct Options {
    std::string address = "127.0.0.1";
    unsigned short port = 4747;  // 0: any free port
    std::chrono::milliseconds pingInterval{10000};
    std::chrono::milliseconds pingTimeout{30000};
    std::size_t maxQueuedBytes = 1 << 20;  // per connection; a client that lets more pile up is dropped
    std::chrono::microseconds passInterval{0};  // the longest a pass is held back (see PassSpacing)
    // Open connections beyond this are answered 503 SERVER_FULL; 0 takes the descriptor limit less
    // a reserve for the database, the log and those answers.
    std::size_t maxConnections = 0;
    // A rooms or chat connection that has not authenticated this long after its upgrade is closed.
    std::chrono::milliseconds authDeadline{5000};
    // Messages a rooms or chat connection may send per second, and at once. Past them a message is
    // answered RATE_LIMITED; a client that keeps on at many times the rate is dropped. 0: no limit.
    double messageRate = 20;
    double messageBurst = 200;
    std::chrono::milliseconds drainTimeout{10000};  // for HTTP requests in flight at a stop
    // Where GET /metrics and GET /healthz are served: "" on the main port, "off" nowhere, or
    // "address:port" on a port of their own (and then not on the main one).
    std::string operatorListen;
  };
  struct Services {
    FrameService& rooms;
    FrameService& chat;
    FrameService& backendFrames;
    BackendWorker& backend;
    AdFolders* ads = nullptr;  // the ad folders, when the server serves any
  };

  NetFront(boost::asio::io_context& io, TimerQueue& timers, Services services, ServerLog& log,
           Options options);
  ~NetFront();

  // Running
  // Opens the port and starts accepting; false with a reason when the port cannot be opened.
  bool start(std::string* error);
  unsigned short port() const { return port_; }
  unsigned short operatorPort() const { return operatorPort_; }
  std::size_t maxConnections() const { return maxConnections_; }
  // Drains: stops accepting, answers the HTTP requests in flight (up to the drain timeout), then
  // closes every WebSocket with 1001; the loop runs out once they are gone, and stopped runs. A
  // second call ends every connection at once.
  void stop(std::function<void()> stopped = {});

  // For the sessions
  FrameService* serviceFor(std::string_view path);
  static ConnectionTally::Kind kindFor(std::string_view path);
  ConnectionTally& tally() { return tally_; }
  BackendWorker& backend() { return services_.backend; }
  AdFolders* ads() { return services_.ads; }
  ServerLog& log() { return log_; }
  const Options& options() const { return options_; }
  bool stopping() const { return stopping_; }

  // Operator pages
  // Adds the services' own lines (rooms, players, events) to the metrics.
  void setMetricsSource(std::function<void(std::string&)> more) { moreMetrics_ = std::move(more); }
  // The metrics in the Prometheus text format.
  std::string metricsText() const;
  // Whether a session accepted on the main port, or on the operator port, serves the operator pages.
  bool servesOperatorPages(bool onOperatorPort) const;
  // The current time, with the cores' timers run up to it; never call from inside a core.
  TimerQueue::Duration now() { return driver_.sync(); }
  // The time the cores last saw, without running timers.
  TimerQueue::Duration lastNow() const { return timers_.now(); }
  void track(const std::shared_ptr<WsSession>& session) { wsSessions_.push_back(session); }
  WsReactor& reactor() { return reactor_; }
  const boost::asio::any_io_executor& executor() const { return executor_; }
  void track(const std::shared_ptr<HttpSession>& session) { httpSessions_.push_back(session); }
  // Has the session's queued output written once the current batch ends, or by one handler posted
  // for every session that queued output outside a batch.
  void scheduleFlush(std::shared_ptr<WsSession> session);
  // While one lives, output queued by any session waits; the last to end writes it all. A reactor
  // pass is one, so what the clients' messages make the server send goes out before the loop waits
  // again, each client's frames in one write.
  class Batch {
   public:
    explicit Batch(NetFront& front) : front_(front) { ++front_.batchDepth_; }
    ~Batch() {
      if (front_.batchDepth_ == 1) front_.flushAll();  // still inside: what the writes cause joins in
      --front_.batchDepth_;
    }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    NetFront& front_;
  };

 private:
  void accept();
  void pauseAccepting();
  bool startOperatorPort(std::string* error);
  void acceptOperator();
  void outOfDescriptorsNow();
  void refuseAtOnce(boost::asio::ip::tcp::socket& socket);
  void openSpareDescriptors();
  void closeSpareDescriptors();
  void sweep();
  TimerQueue::Duration sweepPeriod() const;
  void awaitRequests();
  void closeWebSockets();
  void awaitSessions(int stepsLeft);
  void stopNow();
  void stopped();
  void flushAll();

  TimerQueue& timers_;
  Services services_;
  ServerLog& log_;
  Options options_;
  AsioTimerDriver driver_;
  boost::asio::ip::tcp::acceptor acceptor_;
  boost::asio::steady_timer grace_;
  boost::asio::steady_timer acceptPause_;
  boost::asio::ip::tcp::acceptor operatorAcceptor_;
  unsigned short operatorPort_ = 0;
  std::function<void(std::string&)> moreMetrics_;
  LatencyHistogram passTime_;
  ConnectionTally tally_;
  std::size_t maxConnections_ = 0;
  std::size_t maxRefusing_ = 32;  // refused connections read and answered at once
  // Held open so that, out of descriptors, waiting clients can still be told SERVER_FULL and let go
  // instead of hanging in the listen queue.
  std::vector<int> spareDescriptors_;
  unsigned short port_ = 0;
  bool stopping_ = false;
  std::chrono::steady_clock::time_point drainUntil_;
  std::function<void()> stopped_;
  TimerQueue::TimerId sweepTimer_ = 0;
  // Sessions own themselves through their pending operations; the front only looks at them.
  std::vector<std::weak_ptr<WsSession>> wsSessions_;
  std::vector<std::weak_ptr<HttpSession>> httpSessions_;
  // Sessions with output to write; shared with the posted handler so that it may outlive the front.
  struct FlushList {
    std::vector<std::shared_ptr<WsSession>> sessions;
    bool posted = false;
  };
  std::shared_ptr<FlushList> flushList_ = std::make_shared<FlushList>();
  int batchDepth_ = 0;
  boost::asio::any_io_executor executor_;
  WsReactor reactor_;
};

}  // namespace server
