/*
 * Builds the table selection part of the menu in code: the game type buttons, the configuration
 * screen, the room code dialog, the table list and the dialog for too few coins. Each builder adds
 * objects under the menu root, connects their listeners to a controller component and returns what
 * the caller must keep. buildTableScreens runs the builders in dependency order, links the screens
 * to each other and hides all but the game type buttons. The pointers in TableScreens refer to
 * objects that belong to the menu's tree.
 */
#include "lobby/table_screens_builder.h"

#include <string>

#include "config/static_strings.h"
#include "engine/button.h"
#include "engine/game_object.h"
#include "engine/input_field.h"
#include "engine/text.h"
#include "engine/toggle.h"
#include "lobby/enter_private_code_dialog_controller.h"
#include "lobby/game_configration_controller.h"
#include "lobby/screen_parts.h"
#include "lobby/selected_tablu_button_clicked.h"

namespace lobby {
namespace {

using config::StaticStrings;

constexpr engine::Vec2 kWideButton{560, 130};
constexpr const char* kModeNames[3] = {"Classic", "Quick", "Master"};

// Gives these buttons no listeners; it only stores their pointers in the result for the caller to
// connect.
void buildGameTypeButtons(engine::GameObject& root, TableScreens& built) {
  engine::GameObject& panel = root.addChild("GameTypeButtons");
  panel.rect().anchoredPosition = {0, -250};
  panel.rect().size = {1080, 800};
  const char* names[3] = {"TwoPlayerButton", "FourPlayerButton", "PrivateRoomButton"};
  const char* labels[3] = {"2 Players", "4 Players", "Private Room"};
  for (std::size_t i = 0; i < 3; ++i) {
    // Rows are 170 apart, at y = 240, 70 and -100, so the Tables button below, at -270, continues
    // the same spacing.
    built.gameTypeButton[i] = &addButton(panel, names[i], labels[i], {0, 240 - 170.0 * static_cast<double>(i)}, kWideButton);
  }
  built.tablesButton = &addButton(panel, "TablesButton", "Tables", {0, -270}, kWideButton);
  built.gameTypeButtons = &panel;
}

void buildModeToggles(engine::GameObject& screen, GameConfigrationController& controller) {
  for (std::size_t i = 0; i < 3; ++i) {
    engine::GameObject& toggle =
        addPicture(screen, std::string("Toggle") + kModeNames[i], "toggle", {-320 + 320.0 * static_cast<double>(i), 420}, {280, 110});
    addLabel(toggle, "Label", kModeNames[i], {0, 0}, {260, 90}, 44);
    controller.Toggles[i] = &toggle.addComponent<engine::Toggle>();
  }
}

// Creates the screen and its controller first, because the listeners below capture the controller
// by reference. That is sound only while the component lives at least as long as the buttons,
// which are children of the same screen.
GameConfigrationController& buildConfiguration(engine::GameObject& root) {
  engine::GameObject& screen = addPicture(root, "GameConfiguration", kScreenPicture, {0, 0}, kScreenSize);
  auto& controller = screen.addComponent<GameConfigrationController>();
  controller.TitleText = &addLabel(screen, "TitleText", "Two Players", {0, 700}, {1000, 110}, 72);
  addLabel(screen, "ModeTitle", "Rules", {0, 540}, {600, 70}, 44);
  buildModeToggles(screen, controller);
  addLabel(screen, "FeeTitle", "Entry fee", {0, 240}, {600, 70}, 44);
  controller.MinusButton = &addButton(screen, "MinusButton", "-", {-320, 110}, {140, 140});
  controller.MinusButton->addListener([&controller] { controller.DecreaseBid(); });
  controller.bidText = &addLabel(screen, "BidText", "500", {0, 110}, {400, 140}, 80);
  controller.PlusButton = &addButton(screen, "PlusButton", "+", {320, 110}, {140, 140});
  controller.PlusButton->addListener([&controller] { controller.IncreaseBid(); });
  addButton(screen, "StartButton", "Play", {0, -150}, kWideButton, "button_green").addListener([&controller] {
    // The private room state must be settled before startGame runs, so these two calls stay in
    // this order.
    controller.setCreatedProvateRoom();
    controller.startGame();
  });
  // This panel is still incomplete here: its "Enter code" button needs the code dialog, which is
  // built later, so buildTableScreens adds it. The panel starts hidden.
  controller.privateRoomJoin = &addPicture(screen, "PrivateRoomJoin", kPanelPicture, {0, -450}, {800, 260});
  addLabel(*controller.privateRoomJoin, "JoinTitle", "Have a code?", {0, 70}, {700, 70}, 44);
  addButton(screen, "CloseButton", "Back", {-400, 850}, {200, 90}, "button_grey").addListener([&controller] {
    controller.HideThisScreen();
  });
  controller.privateRoomJoin->setActive(false);
  return controller;
}

// Takes the configuration controller by reference and keeps its address, so that screen has to be
// built before this dialog.
EnterPrivateCodeDialogController& buildCodeDialog(engine::GameObject& root, GameConfigrationController& configuration) {
  engine::GameObject& dialog = addPicture(root, "PrivateCodeDialog", kPanelPicture, {0, 0}, {960, 800});
  auto& controller = dialog.addComponent<EnterPrivateCodeDialogController>();
  addLabel(dialog, "Title", "Enter the room code", {0, 300}, {900, 90}, 56);
  engine::GameObject& field = addPicture(dialog, "CodeInput", "input_field", {0, 130}, {640, 130});
  controller.inputField = &field.addComponent<engine::InputField>();
  controller.inputField->placeholder = "00000000";
  controller.inputField->addValueChangedListener([&controller](const std::string&) { controller.onValueChanged(); });
  // The controller receives the label's object rather than its Text component.
  controller.confirmationText = &addLabel(dialog, "ConfirmationText", "The code has 8 digits", {0, 10}, {800, 70}, 36).gameObject();
  controller.joinButton = &addButton(dialog, "JoinButton", "Join", {0, -130}, {400, 120});
  controller.joinButton->addListener([&controller] { controller.JoinByRoomID(); });
  addButton(dialog, "CloseButton", "Close", {0, -300}, {300, 100}).addListener([&dialog] { dialog.setActive(false); });
  controller.GameConfiguration = &configuration;
  // A child of the code dialog, so it can only be visible while that dialog is. Its OK button
  // hides just this message and leaves the code field open for another try.
  engine::GameObject& failed = addPicture(dialog, "RoomNotFoundDialog", kPanelPicture, {0, 0}, {900, 400});
  addLabel(failed, "Text", "No room has this code", {0, 60}, {840, 100}, 48);
  addButton(failed, "OkButton", "OK", {0, -100}, {300, 100}).addListener([&failed] { failed.setActive(false); });
  controller.failedDialog = &failed;
  failed.setActive(false);
  return controller;
}

engine::GameObject& buildTableList(engine::GameObject& root, TableScreens& built) {
  engine::GameObject& tables = addPicture(root, "TablesCanvas", kScreenPicture, {0, 0}, kScreenSize);
  addLabel(tables, "Title", "Tables", {0, 820}, {800, 100}, 72);
  const int seats[2] = {2, 4};
  for (std::size_t column = 0; column < 2; ++column) {
    const double x = column == 0 ? -260 : 260;
    addLabel(tables, "Column" + std::to_string(seats[column]), std::to_string(seats[column]) + " Players", {x, 680},
             {480, 80}, 48);
    // Values and captions are two parallel lists: row i takes its fee from bidValues and its text
    // from bidValuesStrings, so both need the same length and order. Rows go down in steps of 150
    // from y = 540, giving 540, 390, 240 and so on.
    for (std::size_t row = 0; row < StaticStrings::bidValues.size(); ++row) {
      const std::string label(StaticStrings::bidValuesStrings[row]);
      engine::Button& button = addButton(tables, "Table" + std::to_string(seats[column]) + "_" + label, label,
                                         {x, 540 - 150.0 * static_cast<double>(row)}, {440, 120});
      auto& table = button.gameObject().addComponent<SelectedTabluButtonClicked>();
      table.tableNumber = seats[column];
      table.fee = StaticStrings::bidValues[row];
      // Also before its first start, in case the list is tapped in the frame it is shown.
      button.addListener([&table] { table.startGame(); });
    }
  }
  built.tablesBackButton = &addButton(tables, "BackButton", "Back", {-400, 850}, {200, 90}, "button_grey");
  return tables;
}

// Only the object is returned; it is shown from elsewhere, and its OK button hides it again.
engine::GameObject& buildNotEnoughCoins(engine::GameObject& root) {
  engine::GameObject& dialog = addPicture(root, "NotEnoughCoinsDialog", kPanelPicture, {0, 0}, {900, 500});
  addLabel(dialog, "Text", "Not enough coins for this table", {0, 80}, {840, 160}, 48);
  addButton(dialog, "OkButton", "OK", {0, -140}, {300, 100}).addListener([&dialog] { dialog.setActive(false); });
  return dialog;
}

}  // namespace

TableScreens buildTableScreens(engine::GameObject& menuRoot) {
  TableScreens built;
  buildGameTypeButtons(menuRoot, built);
  built.configuration = &buildConfiguration(menuRoot);
  built.codeDialog = &buildCodeDialog(menuRoot, *built.configuration);
  // Added only now because it connects two screens: it sits in the configuration's join panel but
  // opens the code dialog, so both must exist.
  engine::Button& enterCode = addButton(*built.configuration->privateRoomJoin, "EnterCodeButton", "Enter code",
                                        {0, -40}, {440, 110});
  // The listener captures a copy of this pointer, not the local result structure, which is gone by
  // the time the button is tapped.
  EnterPrivateCodeDialogController* dialog = built.codeDialog;
  enterCode.addListener([dialog] { dialog->Show(); });
  built.tablesCanvas = &buildTableList(menuRoot, built);
  built.notEnoughCoinsDialog = &buildNotEnoughCoins(menuRoot);
  // The screens are hidden once they are fully built and linked. The game type buttons are left
  // active as the starting view.
  built.configuration->gameObject().setActive(false);
  built.codeDialog->gameObject().setActive(false);
  built.tablesCanvas->setActive(false);
  built.notEnoughCoinsDialog->setActive(false);
  return built;
}

}  // namespace lobby
