/*
 * Builds the waiting screen as a tree of engine objects and gives the ControlAvatars and SetMyData
 * components pointers to the parts they drive. buildWaitingScreen creates both components first,
 * because the helpers write into ControlAvatars and connect button presses to its methods. The
 * helpers then add the seats, the private-room controls and the notices to one canvas, in drawing
 * order. The notices and the canvas are switched off once built; the other parts are left as they
 * are made.
 */
#include "lobby/waiting_screen_builder.h"

#include <string>

#include "engine/animator.h"
#include "engine/audio_source.h"
#include "engine/button.h"
#include "engine/game_object.h"
#include "engine/image.h"
#include "engine/text.h"
#include "lobby/control_avatars.h"
#include "lobby/screen_parts.h"
#include "lobby/set_my_data.h"

namespace lobby {
namespace {

constexpr engine::Vec2 kAvatarSize{240, 240};
constexpr double kSeatsY = -120;
// Seat 0 sits in the middle, so that a two-player wait shows one centred seat.
constexpr double kSeatX[ControlAvatars::kSeats] = {0, -340, 340};
constexpr double kBubbleSeconds = 0.3;

// The number i names the objects and picks the seat's slot in the screen's arrays, so it must lie
// between 0 and kSeats - 1. Seat 1, for example, becomes "Seat1" at x = -340; holders 300 wide and
// 340 apart leave a gap of 40.
void buildSeat(engine::GameObject& canvas, ControlAvatars& screen, int i) {
  const auto seat = static_cast<std::size_t>(i);
  const std::string n = std::to_string(i);
  engine::GameObject& holder = canvas.addChild("Seat" + n);
  holder.rect().anchoredPosition = {kSeatX[seat], kSeatsY};
  holder.rect().size = {300, 420};
  screen.OppoProgressBar[seat] = &addPicture(holder, "OppoProgressBar" + n, "searching", {0, 0}, kAvatarSize);
  // The frame is the parent of the opponent's picture, so switching the frame off hides the
  // picture too. Both come after the search picture and are drawn over it. At 240 inside 260 the
  // picture leaves a rim of 10 on each side.
  engine::GameObject& frame = addPicture(holder, "OppoAvatar" + n, "avatar_frame", {0, 0}, {260, 260});
  screen.OppoAvatar[seat] = &frame;
  screen.OppoAvatarImage[seat] = addPicture(frame, "OppoAvatarImage" + n, screen.noAvatarSprite, {0, 0}, kAvatarSize).getComponent<engine::Image>();
  // The name takes the invite control's place once the seat is filled.
  screen.OppoNameText[seat] = &addLabel(holder, "OppoName" + n, "", {0, -180}, {300, 60}, 40);
  engine::Button& invite = addButton(holder, "InviteToJoinButton" + n, "Invite", {0, -190}, {220, 80}, "button_green");
  screen.InviteToJoinButtons[seat] = &invite.gameObject();
}

void buildPrivateControls(engine::GameObject& canvas, ControlAvatars& screen) {
  engine::GameObject& code = addPicture(canvas, "RoomIDObject", kPanelPicture, {0, -470}, {760, 220});
  addLabel(code, "RoomIDTitle", "PRIVATE ROOM CODE", {0, 60}, {700, 60}, 40);
  screen.RoomIDText = &addLabel(code, "RoomIDText", "Fetching...", {0, -20}, {500, 100}, 72);
  // The listener refers to the component itself, not to a local of this function, so it stays
  // valid after the return for as long as the component lives.
  addButton(code, "ShareButton", "Share", {290, -20}, {150, 80}).addListener([&screen] { screen.ShareCode(); });
  screen.RoomIDObject = &code;
  engine::Button& start = addButton(canvas, "StartButtonPrivate", "Start", {0, -660}, {400, 110}, "button_green");
  start.addListener([&screen] { screen.StartGamePrivate(); });
  screen.startButtonPrivate = &start;
  // Leaving a private wait also closes the screen, like the random wait's cancel.
  engine::Button& cancel = addButton(canvas, "CancelButton", "Cancel", {0, -800}, {400, 110}, "button_red");
  cancel.addListener([&screen] {
    screen.CancelWaitingForPlayer();
    screen.cancelGame();
  });
  screen.CancelButton = &cancel.gameObject();
}

void buildNotices(engine::GameObject& canvas, ControlAvatars& screen) {
  engine::GameObject& failed = addPicture(canvas, "FailedToJoinRoomWindow", kPanelPicture, {0, 0}, {900, 500});
  screen.FailedToJoinRoomText = &addLabel(failed, "FailedToJoinRoomText", "", {0, 80}, {820, 200}, 48);
  // OK calls cancelGame alone; unlike the private Cancel it does not call CancelWaitingForPlayer
  // first.
  addButton(failed, "FailedToJoinRoomOk", "OK", {0, -150}, {300, 100}).addListener([&screen] { screen.cancelGame(); });
  screen.FailedToJoinRoomWindow = &failed;
  engine::GameObject& gone = addPicture(canvas, "CantPlayNowOppo", kPanelPicture, {0, 0}, {900, 300});
  addLabel(gone, "CantPlayNowText", "Your opponent can't play now", {0, 0}, {820, 200}, 48);
  screen.cantPlayNowOppo = &gone;
  engine::GameObject& longWait = addPicture(canvas, "LongTimeMessage", kPanelPicture, {0, 420}, {900, 120});
  addLabel(longWait, "LongTimeText", "Searching takes longer than usual...", {0, 0}, {860, 100}, 40);
  screen.longTimeMessage = &longWait;
  engine::GameObject& bubble = addPicture(canvas, "MessageBubble", "message_bubble", {0, 560}, {600, 120});
  // The state's callback switches the bubble off, so whoever plays HideBubble need not do it.
  bubble.addComponent<engine::Animator>().addState("HideBubble", kBubbleSeconds, [&bubble] { bubble.setActive(false); });
  screen.messageBubble = &bubble;
  for (engine::GameObject* hidden : {&failed, &gone, &longWait, &bubble}) hidden->setActive(false);
}

}  // namespace

WaitingScreen buildWaitingScreen(engine::GameObject& menuRoot) {
  WaitingScreen built;
  engine::GameObject& holder = menuRoot.addChild("MatchPlayers");
  holder.rect().size = kScreenSize;
  auto& screen = holder.addComponent<ControlAvatars>();
  auto& myData = holder.addComponent<SetMyData>();
  screen.playerJoin = &holder.addComponent<engine::AudioSource>("player_join");
  screen.playerLeft = &holder.addComponent<engine::AudioSource>("player_left");

  engine::GameObject& canvas = addPicture(holder, "MatchPlayersCanvas", kScreenPicture, {0, 0}, kScreenSize);
  screen.matchPlayersCanvas = &canvas;
  addLabel(canvas, "Title", "Waiting for players", {0, 700}, {1000, 100}, 64);
  engine::GameObject& me = addPicture(canvas, "MyAvatarFrame", "avatar_frame", {0, 300}, {260, 260});
  myData.myAvatar = addPicture(me, "MyAvatar", "avatar_0", {0, 0}, kAvatarSize).getComponent<engine::Image>();
  myData.myName = &addLabel(canvas, "MyName", "", {0, 130}, {600, 60}, 44);
  screen.leftcoins = &addLabel(canvas, "LeftCoins", "", {-340, 55}, {300, 70}, 44);
  screen.centerCoins = &addLabel(canvas, "CenterCoins", "", {0, 55}, {300, 70}, 52);
  screen.rightCoins = &addLabel(canvas, "RightCoins", "", {340, 55}, {300, 70}, 44);
  for (int i = 0; i < ControlAvatars::kSeats; ++i) buildSeat(canvas, screen, i);
  buildPrivateControls(canvas, screen);
  // This button takes the same place as the private room's Cancel, so the two are alternatives. It
  // ends the wait through cancelMatching, as Back does.
  engine::Button& cancelRandom = addButton(canvas, "CancelGameButton", "Cancel", {0, -800}, {400, 110}, "button_red");
  cancelRandom.addListener([&screen] { screen.cancelMatching(); });
  screen.cancelGameButton = &cancelRandom.gameObject();
  engine::Button& back = addButton(canvas, "BackButton", "Back", {-400, 850}, {200, 90}, "button_grey");
  back.addListener([&screen] { screen.cancelMatching(); });
  // Built last so that the notices are drawn over the seats and buttons.
  buildNotices(canvas, screen);
  // Only the canvas is hidden. The holder stays active, so its components keep running while the
  // screen is out of sight.
  canvas.setActive(false);

  built.matchPlayer = &holder;
  built.canvas = &canvas;
  built.backButton = &back.gameObject();
  built.controlAvatars = &screen;
  built.setMyData = &myData;
  myData.backButton = &back.gameObject();
  return built;
}

}  // namespace lobby
