#include "ads/ad_view.h"

#include <cmath>

#include "ads/ad_services.h"
#include "ads/full_screen_ad.h"
#include "engine/device.h"
#include "engine/game_object.h"
#include "engine/image.h"
#include "engine/log.h"
#include "engine/platform.h"
#include "engine/text.h"
#include "protocol/ad_names.h"

namespace ads {

// A second view (a start scene built again) gives way without unsetting the first.
void AdView::Awake() {
  AdServices& services = AdServices::of(device());
  if (services.presenter() == nullptr) services.setPresenter(this);
}

void AdView::OnDestroy() {
  AdServices& services = AdServices::of(device());
  if (services.presenter() == this) services.setPresenter(nullptr);
  if (showing()) FullScreenAd::of(device()).shown = false;
}

bool AdView::present(const services::AdCreative& creative, bool rewarded,
                     std::function<void(services::AdViewEnd)> ended) {
  FullScreenAd& screen = FullScreenAd::of(device());
  if (screen.shown || showing() || !panel) return false;
  screen.shown = true;
  ended_ = std::move(ended);
  link_ = creative.link;
  if (auto* image = picture ? picture->getComponent<engine::Image>() : nullptr) image->picture = creative.pictureId;
  secondsLeft_ = rewarded ? static_cast<int>(std::ceil(creative.viewSeconds)) : 0;
  if (countdown) {
    countdown->setActive(rewarded);
    if (auto* text = countdown->getComponent<engine::Text>()) text->text = std::to_string(secondsLeft_);
  }
  panel->setActive(true);
  panel->setAsLastSibling();
  if (rewarded) invoke("tick", 1.0, [this] { tick(); });
  return true;
}

// A rewarded view is complete when its whole view time has passed on screen; then it closes.
void AdView::tick() {
  if (!showing()) return;
  secondsLeft_ -= 1;
  if (auto* text = countdown ? countdown->getComponent<engine::Text>() : nullptr)
    text->text = std::to_string(secondsLeft_);
  if (secondsLeft_ <= 0) return end(services::AdViewEnd::Completed);
  invoke("tick", 1.0, [this] { tick(); });
}

void AdView::closeAd() {
  if (showing()) end(services::AdViewEnd::Closed);
}

// The link was checked when the creative was read; it is checked again at the door.
void AdView::openLink() {
  if (!showing() || !protocol::isSafeAdLink(link_)) return;
  device().log().info("Open ad link");
  device().platform().openUrl(link_);
}

void AdView::end(services::AdViewEnd how) {
  cancelInvoke("tick");
  if (panel) panel->setActive(false);
  FullScreenAd::of(device()).shown = false;
  auto ended = std::move(ended_);
  ended_ = nullptr;
  link_.clear();
  if (ended) ended(how);
}

}  // namespace ads
