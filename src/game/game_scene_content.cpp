/*
 * Assembles the match screen's object tree and fills in the pointers of the GameGUIController that
 * runs it. The rules layer builds the board first and returns a BoardScene, whose dice, pawns and
 * locks are copied into the controller's arrays; each later builder adds its part and records it
 * in the same controller. Those arrays are indexed by screen position, 0 to 3, not by seat: the
 * controller's own set-up pairs seats with positions later. Tap handlers capture the controller by
 * reference, so it must live as long as the buttons.
 */
#include "game/game_scene_content.h"

#include <string>

#include "account/player_card.h"
#include "account/player_info_controller.h"
#include "engine/animator.h"
#include "engine/audio_source.h"
#include "engine/button.h"
#include "engine/game_object.h"
#include "engine/image.h"
#include "engine/scene_widgets.h"
#include "engine/text.h"
#include "game/game_finish_window_controller.h"
#include "game/game_gui_controller.h"
#include "game/game_init_script.h"
#include "game/game_social_content.h"
#include "game/player_avatar_controller.h"
#include "game/update_player_timer.h"
#include "rules/board_layout.h"
#include "rules/game_dice_controller.h"
#include "rules/game_scene_builder.h"
#include "rules/ludo_pawn_controller.h"

namespace game {
namespace {

// Length of the bubble animation state, after which the bubble hides itself.
constexpr double kBubbleSeconds = 3.0;
constexpr int kButtonFont = 36;

// Frames sit in the corners outside the board, position 0 bottom-left and
// the others clockwise, as the board's yards do.
constexpr std::array<engine::Vec2, rules::BoardLayout::kPositions> kFramePlaces = {{{-330, -760}, {-330, 760}, {330, 760}, {330, -760}}};
constexpr engine::Vec2 kFrameSize{200, 200};

using engine::widgets::panel;
using engine::widgets::picture;

// Fixes the light text colour and returns the game object instead of the text component, since
// objects are what the controllers' fields hold.
engine::GameObject& label(engine::GameObject& parent, std::string name, std::string text, engine::Vec2 at,
                          engine::Vec2 size, int fontSize) {
  return engine::widgets::label(parent, std::move(name), std::move(text), at, size, fontSize,
                                engine::widgets::kLightText)
      .gameObject();
}

// Inside the body the name means the new component, so the widget helper has to be called by its
// qualified name.
engine::GameObject& button(engine::GameObject& parent, std::string name, std::string asset, std::string text,
                           engine::Vec2 at, engine::Vec2 size, std::function<void()> onTap) {
  engine::Button& button = engine::widgets::button(parent, std::move(name), std::move(asset), std::move(text), at,
                                                   size, kButtonFont);
  button.addListener(std::move(onTap));
  return button.gameObject();
}

// Builds the frame of one screen position and stores it, its clock and its tap area under index p,
// where layOutFrames and placeSeat look them up. Name and picture are placeholders until then;
// placeSeat skips an empty avatar, which leaves avatar_0 on show.
void buildFrame(engine::GameObject& players, GameGUIController& gui, engine::GameObject& guiObject, int p) {
  engine::GameObject& frame = panel(players, "Player" + std::to_string(p), kFramePlaces[p], kFrameSize);
  auto& avatar = frame.addComponent<PlayerAvatarController>();
  avatar.MainObject = &picture(frame, "Main", "avatar_frame", {0, 0}, kFrameSize);
  avatar.Avatar = &picture(frame, "Avatar", "avatar_0", {0, 0}, {160, 160});
  avatar.Name = &label(frame, "Name", "", {0, -130}, {300, 48}, 32);
  avatar.leftRoomObject = &picture(frame, "LeftRoom", "player_left", {0, 0}, {160, 160});
  avatar.leftRoomObject->setActive(false);
  avatar.Crown = &picture(frame, "Crown", "crown", {0, 120}, {96, 64});
  avatar.Crown->setActive(false);
  avatar.Position = &picture(frame, "Position", "place_1", {80, 80}, {72, 72});
  avatar.Position->setActive(false);
  avatar.PositionSprites = {"place_1", "place_2", "place_3", "place_4"};
  avatar.PlayerLeftRoomAudio = &frame.addComponent<engine::AudioSource>("player_left_room");
  engine::GameObject& clock = picture(frame, "Timer", "timer_ring", {0, 0}, {210, 210});
  clock.getComponent<engine::Image>()->fillMethod = engine::Image::FillMethod::Radial360;
  auto& timer = clock.addComponent<UpdatePlayerTimer>();
  timer.audioSources = {&clock.addComponent<engine::AudioSource>("time_warning")};
  timer.audioSources[0]->loop = true;  // it lasts until the clock stops it
  timer.GUIController = &guiObject;
  // Position 0 is the local player's: layOutFrames gives seat s the offset s - myIndex, which is 0
  // for myIndex itself.
  timer.myTimer = p == 0;
  // Hidden until StartTimer shows the clock of the seat whose turn it is.
  clock.setActive(false);
  avatar.Timer = &clock;
  // Last of the frame: the clock's ring, drawn over the picture, would catch the taps meant for it.
  engine::GameObject& tap = panel(frame, "AvatarButton", {0, 0}, kFrameSize);
  // No listener is attached here, as the seat is not known yet; placeSeat adds one carrying the
  // seat's id, for seats other than the local player's.
  tap.addComponent<engine::Button>();

  gui.Players[p] = &frame;
  gui.PlayersTimers[p] = &clock;
  gui.PlayersAvatarsButton[p] = &tap;
}

void buildBubble(engine::GameObject& bubbles, GameGUIController& gui, int p) {
  // Shifts the bubble from its frame towards the middle: x is -330 + 250 = -80 for positions 0 and
  // 1, and 330 - 250 = 80 for 2 and 3.
  const engine::Vec2 at = kFramePlaces[p] + engine::Vec2{p < 2 ? 250.0 : -250.0, 0};
  engine::GameObject& bubble = picture(bubbles, "Bubble" + std::to_string(p), "chat_bubble", at, {280, 140});
  engine::GameObject& text = label(bubble, "Text", "", {0, 0}, {250, 110}, 28);
  engine::GameObject& image = picture(bubble, "Image", "emoji_0", {0, 0}, {96, 96});
  bubble.addComponent<engine::AudioSource>("chat_bubble");
  // The callback at the end of the state switches the bubble off, so a shown message goes away
  // without a separate timer.
  bubble.addComponent<engine::Animator>().addState("MessageBubbleAnimation", kBubbleSeconds,
                                                   [&bubble] { bubble.setActive(false); });
  bubble.setActive(false);
  gui.PlayersChatBubbles[p] = &bubble;
  gui.PlayersChatBubblesText[p] = &text;
  gui.PlayersChatBubblesImage[p] = &image;
}

// Must run once per controller: the pawn arrays are appended to, so a second call would double
// them. The dice are dereferenced unchecked, so the board has to supply one for each position.
void wireBoard(const rules::BoardScene& board, GameGUIController& gui) {
  gui.ludoBoard = board.artwork;
  gui.ludoController = board.controller;
  for (int p = 0; p < rules::BoardLayout::kPositions; ++p) {
    gui.PlayersDices[p] = &board.dice[p]->gameObject();
    gui.HomeLockObjects[p] = board.homeLocks[p];
    gui.diceBackgrounds[p] = board.dice[p]->gameObject().getComponent<engine::Image>();
    for (rules::LudoPawnController* pawn : board.pawns[p]) {
      // These three lists are parallel: entry j of each belongs to the same pawn.
      // colourAndTurnBoard tints the last two with one index, and placeSeat takes the first four
      // pawns by index.
      gui.PlayersPawns[p].objectsArray.push_back(&pawn->gameObject());
      gui.playersPawnsColors[p].objectsArray.push_back(pawn->pawnTop);
      gui.playersPawnsMultiple[p].objectsArray.push_back(pawn->pawnTopMultiple);
    }
  }
}

// The amounts stay blank until fixPrizes writes them. The second badge's place matters even when
// it is not shown: with two seats and a payout of 100 the prizes are 200 and 0, so fixPrizes hides
// the second badge and moves the first from x -200 to x 200.
void buildPrizes(engine::GameObject& root, GameGUIController& gui) {
  gui.firstPrizeObject = &picture(root, "FirstPrize", "prize_badge_1", {-200, 880}, {260, 80});
  gui.firstPrizeText = &label(*gui.firstPrizeObject, "Amount", "", {30, 0}, {180, 60}, 36);
  gui.SecondPrizeObject = &picture(root, "SecondPrize", "prize_badge_2", {200, 880}, {260, 80});
  gui.secondPrizeText = &label(*gui.SecondPrizeObject, "Amount", "", {30, 0}, {180, 60}, 36);
}

void buildControls(engine::GameObject& root, GameGUIController& gui) {
  button(root, "LeaveButton", "button_leave", "", {-470, 880}, {100, 100}, [&gui] { gui.LeaveGame(false); });
  gui.ChatButton = &button(root, "ChatButton", "button_chat", "CHAT", {470, -880}, {140, 100},
                           [&gui] { gui.ShowHideChatWindow(); });
  // Only a shell at this point: buildQuickChat later gives it its final place and size and fills
  // it, so this has to run before the social content is built.
  gui.ChatWindow = &picture(root, "ChatWindow", "chat_window", {0, -560}, {1000, 600});
  gui.ChatWindow->setActive(false);
  gui.TIPButtonObject = &button(root, "TipButton", "button_tip", "TIP", {470, 880}, {100, 100},
                                [&gui] { gui.TIPButton(); });
  gui.TIPButtonObject->setActive(false);
  gui.TIPObject = &picture(root, "TipPanel", "panel", {0, 0}, {900, 300});
  label(*gui.TIPObject, "Text", "You finished! The others play on; leave whenever you like.", {0, 0}, {860, 260}, 36);
  gui.TIPObject->setActive(false);
}

// The card comes complete from the account layer; the match adds its own reaction to the
// add-friend button.
void buildDialogs(engine::GameObject& root, GameGUIController& gui) {
  account::PlayerInfoController& card = account::buildPlayerCard(root);
  if (auto* befriend = card.addFriendButton->getComponent<engine::Button>())
    befriend->addListener([&gui] { gui.AddFriendButtonClick(); });
  gui.PlayerInfoWindow = &card.gameObject();

  gui.ScreenShotController = &panel(root, "ScreenShotController", {0, 0}, {0, 0});
}

void buildResults(engine::GameObject& root, GameGUIController& gui) {
  // The holder carries the results controller and stays active while only the inner window is
  // hidden, so setUpMatch can find the component through GameFinishWindow and set its localId
  // before any results are shown.
  engine::GameObject& holder = panel(root, "GameFinishWindow", {0, 0}, {kCanvasWidth, kCanvasHeight});
  auto& results = holder.addComponent<GameFinishWindowController>();
  engine::GameObject& window = picture(holder, "Window", "results_window", {0, 0}, {1000, 1500});
  label(window, "Title", "RESULTS", {0, 640}, {800, 90}, 64);
  for (int r = 0; r < 4; ++r) {
    // Row centres lie at y 400, 210, 20 and -170; with a height of 170 this leaves 20 units
    // between rows, and the last one ends at -255, above the leave button.
    engine::GameObject& row = panel(window, "Row" + std::to_string(r), {0, 400.0 - 190 * r}, {900, 170});
    results.AvatarsMain[r] = &row;
    results.Backgrounds[r] = &picture(row, "Background", "row_highlight", {0, 0}, {900, 170});
    results.Backgrounds[r]->setActive(false);
    results.placeIndicators[r] = &picture(row, "Place", "place_" + std::to_string(r + 1), {-370, 0}, {100, 100});
    results.AvatarsImage[r] = &picture(row, "Avatar", "avatar_0", {-230, 0}, {140, 140});
    // The first two rows end in their prize, which the name keeps clear of.
    const bool paid = r < 2;
    // A paid row's name spans x -150 to 230, between the avatar, which ends at -160, and the
    // prize, which begins at 240. Without a prize the name may run on to 330.
    results.Names[r] = &label(row, "Name", "", paid ? engine::Vec2{40, 0} : engine::Vec2{100, 0},
                              paid ? engine::Vec2{380, 80} : engine::Vec2{460, 80}, 40);
    // Two paid rows match fixPrizes, which sets a first and a second prize for up to four seats;
    // the lower rows get no prize entries here.
    if (paid) {
      results.PrizeMainObjects[r] = &picture(row, "Prize", "prize_badge_" + std::to_string(r + 1), {340, 0}, {200, 80});
      results.prizeText[r] = &label(*results.PrizeMainObjects[r], "Amount", "", {20, 0}, {150, 60}, 34);
    }
  }
  button(window, "Leave", "button_green", "LEAVE", {0, -420}, {400, 120}, [&gui] { gui.LeaveGame(true); });
  button(window, "Share", "button_blue", "SHARE", {-230, -600}, {380, 110}, [&gui] { gui.FacebookShare(); });
  button(window, "ShareScreenshot", "button_blue", "SCREENSHOT", {230, -600}, {380, 110},
         [&gui] { gui.ShareScreenShot(); });
  results.Window = &window;
  window.setActive(false);
  gui.GameFinishWindow = &holder;
}

}  // namespace

// The board is built first, so that its pawns have started when the match
// controller's set-up hands them to the seats.
void buildGameScene(engine::Device& device, engine::GameObject& root) {
  root.rect().size = {kCanvasWidth, kCanvasHeight};
  // The returned struct also supplies the object that the match controller is placed on, and it is
  // dereferenced unchecked.
  const rules::BoardScene board = rules::buildGameScene(device, root);
  engine::GameObject& guiObject = *board.gameGui;
  auto& gui = guiObject.addComponent<GameGUIController>();
  gui.WinSound = &guiObject.addComponent<engine::AudioSource>("win");
  gui.myTurnSource = &guiObject.addComponent<engine::AudioSource>("my_turn");
  gui.oppoTurnSource = &guiObject.addComponent<engine::AudioSource>("opponent_turn");
  // The controller's Start reads the arrays filled from here on, so the whole build has to be
  // finished before Start runs; a position still unset would leave its seat without frame, clock
  // or die.
  wireBoard(board, gui);
  engine::GameObject& players = root.addChild("Players");
  for (int p = 0; p < rules::BoardLayout::kPositions; ++p) buildFrame(players, gui, guiObject, p);
  // Added after all the frames, so that a bubble is drawn over any frame it reaches.
  engine::GameObject& bubbles = root.addChild("Bubbles");
  for (int p = 0; p < rules::BoardLayout::kPositions; ++p) buildBubble(bubbles, gui, p);
  buildPrizes(root, gui);
  buildControls(root, gui);
  buildDialogs(root, gui);
  // Needs the bubbles and the chat controls in place: it dereferences ChatWindow and copies the
  // pointers of the chat button and of bubble 0.
  buildSocialContent(root, gui);
  // Last of the visible parts, so that the results are drawn over the board, the controls and the
  // dialogs.
  buildResults(root, gui);
  root.addChild("GameInit").addComponent<GameInitScript>();
}

}  // namespace game
