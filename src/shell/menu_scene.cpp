#include "shell/menu_scene.h"

#include <string>

#include "engine/canvas.h"
#include "engine/device.h"
#include "engine/game_object.h"
#include "engine/image.h"
#include "engine/text.h"
#include "match/game_manager.h"
#include "shell/menu_lobby_builder.h"
#include "shell/scene_widgets.h"

namespace shell {
namespace {

using engine::GameObject;
using engine::Vec2;
namespace w = widgets;

// The player's picture, name and coins, registered in GameManager so that
// the flows that change them (a social link, a purchase) update what is shown.
void buildTopBar(GameObject& root) {
  match::GameManager& gm = match::GameManager::Instance();
  GameObject& bar = w::picture(root, "TopBar", "top_bar", {0, 860}, {1080, 200});
  GameObject& avatar = w::picture(bar, "PlayerAvatar", gm.avatarMy, {-430, 0}, {160, 160});
  GameObject& name = w::label(bar, "PlayerName", gm.nameMy, {-110, 0}, {460, 80}, 48, w::kLightText).gameObject();
  w::picture(bar, "CoinIcon", "coin", {230, 0}, {80, 80});
  GameObject& coins =
      w::label(bar, "CoinsText", std::to_string(gm.myPlayerData.GetCoins()), {390, 0}, {220, 80}, 48, w::kLightText)
          .gameObject();
  gm.myAvatarGameObject = &avatar;
  gm.myNameGameObject = &name;
  gm.coinsTextMenu = &coins;
}

}  // namespace

void buildMenuScene(engine::Device&, GameObject& root) {
  root.rect().size = engine::kCanvasSize;
  w::picture(root, "Background", "background", {0, 0}, engine::kCanvasSize);
  buildTopBar(root);
  buildMenuLobby(root, nullptr);
}

}  // namespace shell
