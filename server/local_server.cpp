/*
 * Builds the server's parts in member order, since each takes references to earlier ones: storage
 * serves the backend, the backend serves both cores, and the endpoint takes all three.
 */
#include "server/local_server.h"

namespace server {

namespace {

// Fields not set here keep the defaults of BackendCore::Options.
BackendCore::Options backendOptions(const LocalServer::Options& options) {
  BackendCore::Options backend;
  backend.dataDir = options.dataDir;
  backend.tokenSecret = options.tokenSecret;
  return backend;
}

}  // namespace

LocalServer::LocalServer(TimerQueue& timers, Options options, std::unique_ptr<SocialProvider> social)
    : storage_(SqliteStorage::InMemory{}),
      backend_(storage_, backendOptions(options)),
      rooms_(timers, backend_, log_, {options.roomAppId, options.backgroundTimeout, options.seed}),
      chat_(backend_, log_, {options.chatAppId}),
      endpoint_(timers, rooms_, chat_, backend_) {
  if (social) backend_.setSocialProvider(std::move(social));
}

}  // namespace server
