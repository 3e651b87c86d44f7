#include "account/user_data_writes.h"

#include <algorithm>
#include <cmath>

#include "engine/device.h"
#include "engine/log.h"
#include "match/game_manager.h"
#include "services/backend_service.h"
#include "services/service_hub.h"

namespace account {
namespace {

constexpr double kFirstResendSeconds = 0.1;
constexpr double kLongestResendSeconds = 5.0;
constexpr const char* kResendMethod = "UpdateUserData";

services::UserData toUserData(const MyPlayerData::Entries& values) {
  services::UserData data;
  for (const auto& [key, value] : values) data[key] = value;
  return data;
}

// A re-send made after later changes must not restore older values, so each
// key the signed-in player's record holds goes out with its value of now.
MyPlayerData::Entries currentValues(MyPlayerData::Entries values) {
  const MyPlayerData& record = match::GameManager::Instance().myPlayerData;
  for (auto& [key, value] : values) {
    if (auto now = record.value(key)) value = *now;
  }
  return values;
}

}  // namespace

double resendDelay(int failures) {
  const double doubled = kFirstResendSeconds * std::pow(2.0, std::max(failures - 1, 0));
  return std::min(doubled, kLongestResendSeconds);
}

UserDataWrites& UserDataWrites::of(engine::Device& device) { return device.singleton<UserDataWrites>(); }

void UserDataWrites::send(MyPlayerData::Entries values) { attempt(std::move(values), 0); }

void UserDataWrites::abandonAll() {
  ++generation_;
  engine::Device::current().scheduler().cancelAll(this);
}

// A refusal keeps the write counted: the re-send takes over the count, as if
// the write were made again and the refused one then uncounted.
void UserDataWrites::attempt(MyPlayerData::Entries values, int failures) {
  engine::Device& device = engine::Device::current();
  const std::uint64_t generation = generation_;
  auto accepted = [this, generation] {
    if (generation != generation_) return;
    match::GameManager::Instance().gameStartUserDataUpdateCounter -= 1;
  };
  auto refused = [this, generation, values, failures, &device](const services::ServiceError& error) {
    if (generation != generation_) return;
    device.log().warn("Data updated error " + error.message);
    device.scheduler().schedule(this, kResendMethod, resendDelay(failures + 1), [this, values, failures] {
      attempt(currentValues(values), failures + 1);
    });
  };
  services::BackendService* backend = services::ServiceHub::of(device).backend;
  if (!backend) {
    refused({services::errc::Unavailable, "no backend service on this device"});
    return;
  }
  backend->updateUserData(toUserData(values), accepted, refused);
}

}  // namespace account
