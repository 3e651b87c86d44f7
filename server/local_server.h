#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "protocol/endpoint.h"
#include "server/backend/backend_core.h"
#include "server/backend/social_provider.h"
#include "server/chat/chat_core.h"
#include "server/in_process_endpoint.h"
#include "server/rooms/rooms_core.h"
#include "server/server_log.h"
#include "server/storage/sqlite_storage.h"
#include "server/timer_queue.h"

namespace server {

// The whole server in the caller's process and on the caller's clock, for SimTransport, ludo-sim
// and multi-device tests: the real backend on an SQLite database in memory (nothing of it outlives
// the process; syncing it to a file cost a simulated match more system time than its moves), its
// other files in dataDir, the rooms and chat cores, and the endpoint clients connect through. The caller drives time: timers.advanceTo(now) at every step
// (timers.nextDue() says when the server next has something to do).
class LocalServer {
 public:
  struct Options {
    std::filesystem::path dataDir;  // created when missing
    std::string tokenSecret = "local-server-token-secret-for-simulation-only";
    std::string roomAppId;
    std::string chatAppId;
    std::uint64_t seed = 1;  // names of rooms created without one
    std::chrono::milliseconds backgroundTimeout{60000};
  };

  LocalServer(TimerQueue& timers, Options options, std::unique_ptr<SocialProvider> social = nullptr);

  protocol::Endpoint& endpoint() { return endpoint_; }
  RoomsCore& rooms() { return rooms_; }
  ChatCore& chat() { return chat_; }
  BackendCore& backend() { return backend_; }
  ServerLog& log() { return log_; }

 private:
  ServerLog log_;
  SqliteStorage storage_;
  BackendCore backend_;
  RoomsCore rooms_;
  ChatCore chat_;
  InProcessEndpoint endpoint_;
};

}  // namespace server
