#pragma once

#include <functional>
#include <string>

#include "engine/component.h"
#include "services/ad_presenter.h"

namespace engine {
class GameObject;
}

namespace ads {

// The full-screen view of a network's ad: its picture (a tap opens the ad's link), a close
// button and, for a rewarded video, the seconds left of its full view. Registered as the
// presenter of the device's ad networks while it lives.
class AdView : public engine::Component, public services::AdPresenter {
 public:
  // Scene references
  engine::GameObject* panel = nullptr;      // the full-screen panel, hidden between ads
  engine::GameObject* picture = nullptr;    // Image + Button
  engine::GameObject* closeButton = nullptr;
  engine::GameObject* countdown = nullptr;  // Text

  void Awake() override;
  void OnDestroy() override;

  // services::AdPresenter
  bool present(const services::AdCreative& creative, bool rewarded,
               std::function<void(services::AdViewEnd)> ended) override;

  // The panel's buttons
  void closeAd();
  void openLink();

  bool showing() const { return ended_ != nullptr; }
  int secondsLeft() const { return secondsLeft_; }

 private:
  void tick();
  void end(services::AdViewEnd how);

  std::function<void(services::AdViewEnd)> ended_;
  std::string link_;
  int secondsLeft_ = 0;
};

}  // namespace ads
