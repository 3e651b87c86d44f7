/*
 * Applies changed values to the local record, then sends the same values to the backend. Each send
 * raises gameStartUserDataUpdateCounter in the GameManager and either callback lowers it, so a
 * write still waiting for its answer can be seen there.
 */
#include "game/user_data_write.h"

#include <memory>

#include "engine/device.h"
#include "engine/log.h"
#include "match/game_manager.h"
#include "services/backend_service.h"
#include "services/service_hub.h"

namespace game {
namespace {

// Includes the first send: attemptsLeft runs 3, 2, 1, and a failure at 1 is only logged.
constexpr int kAttempts = 3;

void send(engine::Device& device, services::UserData values, int attemptsLeft) {
  services::BackendService* backend = services::ServiceHub::of(device).backend;
  // Returns before the counter is raised, since no callback would come to lower it.
  if (!backend) {
    device.log().error("Data updated error no backend service");
    return;
  }
  auto& manager = device.singleton<match::GameManager>();
  ++manager.gameStartUserDataUpdateCounter;
  // The callbacks keep the device by reference, so it must outlive the request; the values are
  // copied for a resend.
  backend->updateUserData(
      values, [&device] { --device.singleton<match::GameManager>().gameStartUserDataUpdateCounter; },
      [&device, values, attemptsLeft](const services::ServiceError& error) {
        --device.singleton<match::GameManager>().gameStartUserDataUpdateCounter;
        device.log().error("Data updated error " + error.message);
        if (attemptsLeft > 1) send(device, values, attemptsLeft - 1);
      });
}

}  // namespace

void UpdateUserData(engine::Device& device, const std::map<std::string, std::string>& values) {
  auto& record = device.singleton<match::GameManager>().myPlayerData;
  if (!record.data) record.data.emplace();
  for (const auto& [key, value] : values) (*record.data)[key] = value;
  send(device, services::UserData(values.begin(), values.end()), kAttempts);
}

}  // namespace game
