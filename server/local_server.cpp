#include "server/local_server.h"

namespace server {

LocalServer::LocalServer(TimerQueue& timers, Options options, std::unique_ptr<SocialProvider> social)
    : storage_(options.dataDir),
      backend_(storage_, {options.dataDir, options.tokenSecret, 3600, 10000}),
      rooms_(timers, backend_, log_, {options.roomAppId, options.backgroundTimeout, options.seed}),
      chat_(backend_, log_, {options.chatAppId}),
      endpoint_(timers, rooms_, chat_, backend_) {
  if (social) backend_.setSocialProvider(std::move(social));
}

}  // namespace server
