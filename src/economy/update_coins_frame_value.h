#pragma once

#include "engine/component.h"
#include "engine/task.h"

namespace engine {
class Text;
}

namespace economy {

// A balance display that keeps itself up to date: every 0.2 s it shows the
// player's coins when they changed ("0" for none, else the coin format).
class UpdateCoinsFrameValue : public engine::Component {
 public:
  static constexpr double kIntervalSeconds = 0.2;

  engine::Text* text = nullptr;
  int currentValue = 0;

  void Start() override;

 private:
  engine::Task watch();
};

}  // namespace economy
