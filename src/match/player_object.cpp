#include "match/player_object.h"

#include <memory>

#include "engine/device.h"
#include "engine/log.h"
#include "engine/random.h"
#include "services/backend_service.h"
#include "services/service_hub.h"

namespace match {

bool isBotId(const std::string& id) { return id.find("_BOT") != std::string::npos; }

PlayerObject::PlayerObject(std::string name, std::string id, Picture avatar)
    : name(std::move(name)), avatar(std::move(avatar)), id(std::move(id)) {
  if (!isBotId(this->id)) {
    isBot = false;
    getPlayerDataRequest(this->id);
  } else {
    isBot = true;
    inventBotStatistics();
  }
}

// A bot's record is shown in the player info window like anybody's, so it
// gets plausible numbers; it is never sent anywhere.
void PlayerObject::inventBotStatistics() {
  auto& random = engine::Device::current().random();
  using Data = account::MyPlayerData;
  Data::Map map;
  map[std::string(Data::GamesPlayedKey)] = std::to_string(random.range(500, 999));
  map[std::string(Data::TwoPlayerWinsKey)] = std::to_string(random.range(1, 249));
  map[std::string(Data::FourPlayerWinsKey)] = std::to_string(random.range(1, 249));
  map[std::string(Data::TotalEarningsKey)] = std::to_string(100LL * random.range(10000, 49999));
  map[std::string(Data::CoinsKey)] = std::to_string(100LL * random.range(1, 9999));
  data = Data(std::move(map));
}

// The answer may arrive after the seat was replaced by the next match's
// set-up, so the callback holds only a weak reference to a liveness token.
void PlayerObject::getPlayerDataRequest(const std::string& playerId) {
  auto& device = engine::Device::current();
  device.log().info("Get player data request: " + playerId);
  auto* backend = services::ServiceHub::of(device).backend;
  if (!backend) {
    device.log().error("Data updated error no backend service");
    return;
  }
  std::weak_ptr<bool> alive = alive_;
  backend->getUserData(
      playerId,
      [this, alive](const services::UserData& userData) {
        if (alive.expired()) return;
        data = account::MyPlayerData(account::MyPlayerData::Map(userData.begin(), userData.end()));
      },
      [alive, &device](const services::ServiceError& error) {
        if (alive.expired()) return;
        device.log().error("Data updated error " + error.message);
      });
}

}  // namespace match
