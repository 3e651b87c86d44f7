#pragma once

#include <cstdint>

#include "account/my_player_data.h"

namespace engine {
class Device;
}

namespace account {

// The pause before re-sending a request the backend refused for the
// failures-th time in a row: 0.1 s, doubling, at most 5 s. A request that is
// refused for good is thus repeated without end but never floods the backend.
double resendDelay(int failures);

// The user-data writes of one device on their way to the backend. Each write
// counts in GameManager.gameStartUserDataUpdateCounter until the backend has
// accepted it; a refused one is re-sent after resendDelay with the current
// values of the keys the signed-in player's record holds (a later change is
// never undone by an earlier write's re-send). Main thread only.
class UserDataWrites {
 public:
  static UserDataWrites& of(engine::Device& device);

  // Sends values of the signed-in account; the caller has already counted it.
  void send(MyPlayerData::Entries values);
  // Sign-out: re-sends are cancelled and answers of earlier writes ignored,
  // so nothing of the old account reaches the next one or its counter.
  void abandonAll();

 private:
  void attempt(MyPlayerData::Entries values, int failures);

  std::uint64_t generation_ = 0;
};

}  // namespace account
