/*
 * Builds the player card and gives its PlayerInfoController pointers to the parts that change from
 * player to player. The controller sits on the outer holder while only the inner window is hidden,
 * so its object stays active when the card is closed.
 */
#include "account/player_card.h"

#include "account/player_info_controller.h"
#include "engine/button.h"
#include "engine/game_object.h"
#include "engine/scene_widgets.h"
#include "engine/text.h"

namespace account {
namespace {

namespace w = engine::widgets;

constexpr const char* kCardButton = "button";
constexpr int kCardButtonFont = 40;

engine::GameObject& cardLabel(engine::GameObject& parent, const char* name, const char* text, engine::Vec2 at,
                              engine::Vec2 size, int fontSize) {
  return w::label(parent, name, text, at, size, fontSize, w::kLightText).gameObject();
}

// One "Label: value" row of the card; returns the row.
engine::GameObject& cardRow(engine::GameObject& window, const char* name, const char* label, int row) {
  // Rows step down by 100 from y 180: row 0 is at 180 and row 6 at 180 - 600 = -420, which still
  // clears the buttons at -560. An eighth row would land at -520 and run into them.
  engine::GameObject& line = w::panel(window, name, {0, 180 - row * 100.0}, {820, 90});
  cardLabel(line, "Label", label, {-200, 0}, {420, 90}, 40);
  // buildPlayerCard finds these children by the names "Label" and "Value", so renaming one here
  // breaks its lookups.
  cardLabel(line, "Value", "0", {250, 0}, {300, 90}, 44);
  return line;
}

engine::GameObject& cardButton(engine::GameObject& window, const char* name, const char* caption,
                               engine::Vec2 at, engine::Vec2 size) {
  return w::button(window, name, kCardButton, caption, at, size, kCardButtonFont).gameObject();
}

}  // namespace

PlayerInfoController& buildPlayerCard(engine::GameObject& parent) {
  engine::GameObject& holder = parent.addChild("PlayerCard");
  auto& card = holder.addComponent<PlayerInfoController>();
  engine::GameObject& window = w::picture(holder, "Window", "window_frame", {0, 0}, {960, 1400});
  card.window = &window;
  card.avatar = &w::picture(window, "Avatar", "avatar_0", {0, 500}, {260, 260});
  card.playername = &cardLabel(window, "Name", "", {0, 320}, {800, 90}, 56);
  card.TotalEarningsValue = cardRow(window, "TotalEarnings", "Total earnings", 0).child("Value");
  card.CurrentMoneyValue = cardRow(window, "Coins", "Coins", 1).child("Value");
  card.GamesPlayedValue = cardRow(window, "GamesPlayed", "Games played", 2).child("Value");
  card.GamesWonValue = cardRow(window, "GamesWon", "Games won", 3).child("Value");
  card.WinRateValue = cardRow(window, "WinRate", "Win rate", 4).child("Value");
  card.TwoPlayerWinsValue = cardRow(window, "TwoPlayerWins", "Two-player wins", 5).child("Value");
  // This row is kept in a variable because the controller takes its label as well as its value.
  engine::GameObject& four = cardRow(window, "FourPlayerWins", "Four-player wins", 6);
  card.FourPlayerWinsValue = four.child("Value");
  card.FourPlayerWinsText = four.child("Label");
  card.addFriendButton = &cardButton(window, "AddFriendButton", "Add friend", {-200, -560}, {360, 110});
  // Has the same place and size as the add-friend button, and both start active, so just one of
  // them may be left active when the card is shown.
  card.editProfileButton = &cardButton(window, "EditProfileButton", "Edit", {-200, -560}, {360, 110});
  // Both fields point to one object, so hiding it through either hides it for both.
  card.EditButton = card.editProfileButton;
  cardButton(window, "CloseButton", "X", {400, 620}, {110, 110})
      .getComponent<engine::Button>()
      ->addListener([&window] { window.setActive(false); });
  window.setActive(false);
  return card;
}

}  // namespace account
