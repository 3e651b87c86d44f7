// ludo-server: the room, chat and backend services behind one port.
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <unistd.h>

#include <csignal>
#include <exception>
#include <functional>
#include <iostream>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "server/ads/ad_folders.h"
#include "server/backend/backend_core.h"
#include "server/chat/chat_core.h"
#include "server/cluster/cluster_node.h"
#include "server/net/backend_frames.h"
#include "server/net/backend_worker.h"
#include "server/net/introspection_social_provider.h"
#include "server/net/net_front.h"
#include "server/rooms/rooms_core.h"
#include "server/server_log.h"
#include "server/server_settings.h"
#include "server/storage/storage_opener.h"
#include "server/timer_queue.h"

namespace {

using server::ServerLog;
using server::ServerSettings;

// Goes through seconds as a double, so whole and fractional settings both work; the cast
// truncates, so 2.5 gives 2500 ms and 0.0015 gives 1 ms.
template <class Seconds>
std::chrono::milliseconds millis(Seconds s) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::duration<double>(s));
}

// The node's part among several sharing a Redis, when the settings name one.
std::unique_ptr<server::ClusterNode> joinCluster(const ServerSettings& settings, boost::asio::io_context& io,
                                                 server::TimerQueue& timers, ServerLog& log) {
  if (settings.redis.empty()) return nullptr;
  std::string error;
  server::ClusterNode::Options options{server::RedisAddress::parse(settings.redis, &error), settings.nodeId,
                                       millis(settings.heartbeatIntervalSeconds),
                                       millis(settings.heartbeatTimeoutSeconds)};
  // parse reports a bad address through error, so the options built above may be used only after
  // this check. The exception leaves serve and is logged in main.
  if (!error.empty()) throw std::runtime_error("redis: " + error);
  if (options.nodeId.empty()) {
    // Zero-filled and passed one byte short, so the name stays terminated even when it is cut off.
    // Host "alpha" and process 42 give the node id "alpha-42", which keeps two processes on one
    // host apart.
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    options.nodeId = std::string(host) + "-" + std::to_string(::getpid());
  }
  log.info("cluster: node " + options.nodeId + " on Redis " + options.redis.describe());
  // Work given to this hook runs on the serving loop, whichever thread calls the hook. It holds a
  // reference, so io must outlive the node.
  return std::make_unique<server::ClusterNode>(std::move(options), timers, log, [&io](std::function<void()> fn) {
    boost::asio::post(io, std::move(fn));
  });
}

// Serves until SIGINT or SIGTERM; every connection is closed before it returns.
int serve(ServerSettings settings, ServerLog& log) {
  std::string note, error;
  if (settings.ensureTokenSecret(&note, &error)) log.info(note);
  if (!error.empty()) {
    log.error(error);
    return 1;
  }
  auto ads = server::AdFolders::open(settings.adDir, settings.houseAdsDir, error);
  if (!ads) {
    log.error(error);
    return 1;
  }
  const std::unique_ptr<server::Storage> storage =
      server::openStorage(settings.storage, settings.dataDir, settings.storageConnections);
  log.info("storage: " + server::describeStorage(settings.storage, settings.dataDir));
  // Failed sign-ins are limited twice with the same lock time: per account in the backend, and per
  // client address in the worker through addressSignIns.
  const server::AttemptLimiter::Policy accountSignIns{settings.signInFreeFailures, 1, settings.signInLockAfter,
                                                      settings.signInLockSeconds};
  server::BackendCore backend(*storage, {settings.dataDir, settings.tokenSecret, settings.tokenLifetimeSeconds,
                                        settings.maxValueBytes, accountSignIns,
                                        {settings.accountRecoveryRate, settings.accountRecoveryBurst},
                                        settings.mailFrom});
  if (!settings.socialIntrospectionUrl.empty()) {
    // A URL without a client id is a settings mistake, so it returns 2, as main does for settings
    // it cannot load; failures to start return 1.
    if (settings.socialClientId.empty()) {
      std::cerr << "ludo-server: social-introspection-url needs social-client-id\n";
      return 2;
    }
    backend.setSocialProvider(std::make_unique<server::IntrospectionSocialProvider>(
        server::IntrospectionSocialProvider::Settings{settings.socialIntrospectionUrl, settings.socialClientId,
                                                      settings.socialIntrospectionCredential,
                                                      settings.socialGraphUrl}));
    log.info("social sign-in: tokens are checked at " + settings.socialIntrospectionUrl);
  } else {
    log.info("social sign-in: not set up");
  }

  // One thread runs this loop. The objects below are declared in order of dependence, so
  // destruction in reverse takes down the front before the cores, and the cores before the backend
  // they refer to.
  boost::asio::io_context io(1);
  server::TimerQueue timers;
  const server::AttemptLimiter::Policy addressSignIns{settings.addressSignInFreeFailures, 1,
                                                      settings.addressSignInLockAfter, settings.signInLockSeconds};
  server::BackendWorker worker(backend, log,
                               {settings.hashThreads,
                                settings.hashQueue,
                                {settings.addressRequestRate, settings.addressRequestBurst},
                                {settings.addressAccountRate, settings.addressAccountBurst},
                                {settings.addressRecoveryRate, settings.addressRecoveryBurst},
                                addressSignIns});
  // The cluster and the cores need each other: rooms and chat take pointers from it when built, so
  // it comes first and has them attached afterwards. Without a Redis setting it is null, and the
  // cores are given null pointers.
  const std::unique_ptr<server::ClusterNode> cluster = joinCluster(settings, io, timers, log);
  server::RoomsCore rooms(timers, backend, log,
                          {settings.roomAppId, millis(settings.backgroundTimeoutSeconds), std::random_device{}(),
                           cluster ? &cluster->sharedRooms() : nullptr});
  server::ChatCore chat(backend, log, {settings.chatAppId, cluster.get()});
  if (cluster) {
    cluster->attachChat(chat);
    cluster->attachRooms(rooms);
  }
  server::BackendFrames backendFrames(worker, io.get_executor(), log);
  server::NetFront front(io, timers, {rooms, chat, backendFrames, worker, &*ads}, log,
                         {settings.listen, settings.port, millis(settings.pingIntervalSeconds),
                          millis(settings.pingTimeoutSeconds), settings.maxQueuedBytes,
                          std::chrono::microseconds(settings.passIntervalMicroseconds), settings.maxConnections,
                          millis(settings.authDeadlineSeconds), settings.roomMessageRate,
                          settings.roomMessageBurst, millis(settings.drainTimeoutSeconds),
                          settings.operatorListen});
  // Appends the counts as they stand at the moment of the call; three open rooms give the line
  // "ludo_rooms 3". It captures rooms by reference, so it must not be called after serve returns.
  front.setMetricsSource([&](std::string& out) {
    out += "# HELP ludo_rooms Open rooms.\n# TYPE ludo_rooms gauge\nludo_rooms " + std::to_string(rooms.roomCount()) +
           "\n# HELP ludo_players_in_rooms Connections in a room.\n# TYPE ludo_players_in_rooms gauge\n"
           "ludo_players_in_rooms " +
           std::to_string(rooms.playersInRooms()) +
           "\n# HELP ludo_events_relayed_total Room events relayed.\n# TYPE ludo_events_relayed_total counter\n"
           "ludo_events_relayed_total " +
           std::to_string(rooms.eventsRelayed()) + "\n";
  });
  if (!front.start(&error)) {
    log.error(error);
    return 1;
  }
  if (front.operatorPort() != 0) log.info("operator pages on port " + std::to_string(front.operatorPort()));
  log.info("listening on " + settings.listen + ":" + std::to_string(front.port()) + ", data in " +
           settings.dataDir.string());

  // The first signal drains; a second one, while draining, ends every connection at once.
  boost::asio::signal_set signals(io, SIGINT, SIGTERM);
  // A std::function, because the handler has to pass itself to async_wait again: each wait
  // delivers one signal.
  std::function<void(const boost::system::error_code&, int)> onSignal = [&](const boost::system::error_code& ec,
                                                                            int signal) {
    // Cancelling the wait lands here with an error; not waiting again lets io run out of work.
    if (ec) return;
    log.info(std::string(front.stopping() ? "stopping at once on " : "stopping on ") +
             (signal == SIGTERM ? "SIGTERM" : "SIGINT"));
    // Waits again before stopping, so that a second signal is caught while draining and the cancel
    // in the callback finds a wait to end. In the other order, a callback run at once would cancel
    // nothing, and the later wait would keep io.run from returning.
    signals.async_wait(onSignal);
    front.stop([&] { signals.cancel(); });
  };
  signals.async_wait(onSignal);
  io.run();
  // Finishes queued backend operations while the backend still exists. Their answers are posted to
  // io, which no longer runs, so they reach no client.
  worker.stop();
  log.info("stopped");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  server::LoadedSettings loaded = ServerSettings::load(args);
  if (loaded.help) {
    std::cout << ServerSettings::usage();
    return 0;
  }
  if (!loaded.settings) {
    std::cerr << "ludo-server: " << loaded.error << "\n";
    return 2;
  }
  ServerLog log(&std::cerr);
  // Errors thrown during setup or out of io.run end here, after the locals of serve are destroyed,
  // and become exit code 1.
  try {
    return serve(std::move(*loaded.settings), log);
  } catch (const std::exception& e) {
    log.error(std::string("cannot run: ") + e.what());
    return 1;
  }
}
