/*
 * Assembles the ad objects in code and wires their buttons to the components that handle them. The
 * mediation object is made first because the house-ad controller keeps a pointer to it. Both
 * full-screen panels come from shadedPanel and start inactive, and the components that show them
 * sit on objects outside the panels.
 */
#include "ads/ads_scene.h"

#include "ads/ad_mob_object_controller.h"
#include "ads/ad_view.h"
#include "ads/ads_controller.h"
#include "engine/button.h"
#include "engine/game_object.h"
#include "engine/image.h"
#include "engine/text.h"

namespace ads {
namespace {

using engine::GameObject;
using engine::Vec2;

constexpr Vec2 kCanvas{1080, 1920};
// At 0.92 opacity, 8 percent of what lies behind the panel still shows through.
constexpr engine::Color kShade{0, 0, 0, 0.92};
constexpr engine::Color kLight{1, 1, 1, 1};

GameObject& place(GameObject& parent, const char* name, Vec2 at, Vec2 size) {
  GameObject& object = parent.addChild(name);
  object.rect().anchoredPosition = at;
  object.rect().size = size;
  return object;
}

GameObject& labelled(GameObject& parent, const char* name, const char* text, Vec2 at, Vec2 size, int fontSize) {
  GameObject& object = place(parent, name, at, size);
  auto& label = object.addComponent<engine::Text>(text);
  label.color = kLight;
  label.fontSize = fontSize;
  return object;
}

GameObject& shadedPanel(GameObject& parent, const char* name) {
  GameObject& panel = place(parent, name, {0, 0}, kCanvas);
  panel.addComponent<engine::Image>().tint = kShade;
  panel.setActive(false);
  return panel;
}

void buildInterstitial(GameObject& parent) {
  GameObject& panel = shadedPanel(parent, "InterstitialAd");
  // The view sits on the parent, not on the panel, so hiding the panel between ads does not
  // deactivate the object that carries the view.
  auto& view = parent.addComponent<AdView>();
  view.panel = &panel;
  view.picture = &place(panel, "AdPicture", {0, 0}, {1000, 1600});
  view.picture->addComponent<engine::Image>();
  // Capturing the reference view by reference binds to the component itself, not to this
  // function's local scope, so the listener works for as long as the component lives.
  view.picture->addComponent<engine::Button>().addListener([&view] { view.openLink(); });
  // Offsets run from the panel's centre: the button reaches 460 + 60 = 520 of the 540 half-width
  // and 880 + 60 = 940 of the 960 half-height.
  view.closeButton = &labelled(panel, "AdClose", "X", {460, 880}, {120, 120}, 64);
  view.closeButton->addComponent<engine::Button>().addListener([&view] { view.closeAd(); });
  // The text stays empty here because AdView::present writes the seconds and shows the label for
  // rewarded ads only.
  view.countdown = &labelled(panel, "AdCountdown", "", {-440, 880}, {160, 120}, 56);
}

AdMobObjectController& buildHouseAd(GameObject& parent, GameObject& mediation) {
  GameObject& holder = parent.addChild("AdMobObject");
  auto& house = holder.addComponent<AdMobObjectController>();
  GameObject& panel = shadedPanel(holder, "loadingPanel");
  house.loadingPanel = &panel;
  house.adView = &place(panel, "adView", {0, 60}, {1000, 1600});
  house.adView->addComponent<engine::Image>();
  house.adView->addComponent<engine::Button>().addListener([&house] { house.openAppStore(); });
  labelled(panel, "HouseAdClose", "X", {460, 880}, {120, 120}, 64)
      .addComponent<engine::Button>()
      .addListener([&house] { house.closeAd(); });
  // The picture and this button both lead to openAppStore.
  labelled(panel, "HouseAdStore", "Install", {0, -840}, {480, 140}, 56)
      .addComponent<engine::Button>()
      .addListener([&house] { house.openAppStore(); });
  house.adsController = &mediation;
  house.admobAdsObject = &holder;
  return house;
}

}  // namespace

AdMobObjectController& buildAdObjects(GameObject& parent) {
  GameObject& mediation = parent.addChild("AdsController");
  mediation.addComponent<AdsController>();
  buildInterstitial(parent);
  return buildHouseAd(parent, mediation);
}

}  // namespace ads
