/*
 * Builds the lobby screens first and then one InitMenuScript on the menu root, which receives
 * pointers to their parts and the taps of their buttons. The order matters twice: later screens
 * cover earlier ones, and the invitation dialogs need the waiting screen's controlAvatars.
 */
#include "shell/menu_lobby_builder.h"

#include "account/friends_windows_builder.h"
#include "engine/button.h"
#include "engine/game_object.h"
#include "lobby/control_avatars.h"
#include "lobby/game_configration_controller.h"
#include "lobby/table_screens_builder.h"
#include "lobby/waiting_screen_builder.h"
#include "shell/init_menu_script.h"

namespace shell {

InitMenuScript& buildMenuLobby(engine::GameObject& menuRoot, engine::GameObject* menuPanel) {
  const lobby::TableScreens tables = lobby::buildTableScreens(menuRoot);
  account::buildFriendsWindows(menuRoot);
  // Built last, so the waiting screen covers every other screen.
  const lobby::WaitingScreen waiting = lobby::buildWaitingScreen(menuRoot);
  account::buildInvitationDialogs(menuRoot, *waiting.controlAvatars);

  auto& menu = menuRoot.addComponent<InitMenuScript>();
  // buildMenuScene passes nullptr, so there the game-type buttons are what the menu treats as its
  // canvas.
  menu.menuCanvas = menuPanel != nullptr ? menuPanel : tables.gameTypeButtons;
  menu.tablesCanvas = tables.tablesCanvas;
  menu.matchPlayer = waiting.matchPlayer;
  menu.backButtonMatchPlayers = waiting.backButton;
  menu.MatchPlayersCanvas = waiting.canvas;
  menu.dialog = tables.notEnoughCoinsDialog;
  menu.FourPlayerMenuButton = &tables.gameTypeButton[1]->gameObject();
  menu.onlineOnlyButton = &tables.gameTypeButton[2]->gameObject();
  menu.GameConfigurationScreen = tables.configuration;
  // The index is captured by value, so each button keeps its own: the third calls
  // ShowGameConfiguration(2). The local tables struct is not captured and may go.
  for (int i = 0; i < 3; ++i) {
    tables.gameTypeButton[static_cast<std::size_t>(i)]->addListener([&menu, i] { menu.ShowGameConfiguration(i); });
  }
  tables.tablesButton->addListener([&menu] { menu.showSelectTableScene(false); });
  tables.tablesBackButton->addListener([&menu] { menu.backToMenuFromTableSelect(); });
  return menu;
}

}  // namespace shell
