#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/component.h"
#include "engine/task.h"
#include "engine/vec.h"
#include "match/picture.h"
#include "match/turn_control.h"
#include "services/room_service.h"

namespace engine {
class AudioSource;
class GameObject;
class Image;
}  // namespace engine
namespace match {
class GameManager;
class PlayerObject;
}  // namespace match
namespace rules {
class GameDiceController;
class LudoGameController;
}  // namespace rules
namespace services {
class RoomService;
struct ServiceHub;
}  // namespace services

namespace game {

class GameFinishWindowController;
class PlayerAvatarController;
class UpdatePlayerTimer;

// The in-match controller ("GameGui" of "GameScene"): turns the seats left
// by matchmaking into the match, runs the turn cycle and its clocks,
// receives the match events, handles leavers and finishers, pays the local
// player and shows the results. Its implementation is split by concern:
// set-up (game_gui_setup.cpp), turns and clocks (game_gui_turns.cpp), events
// (game_gui_events.cpp), finishing (game_gui_finishing.cpp), results
// (game_gui_results.cpp).
class GameGUIController : public engine::Component, public match::TurnControl, public services::RoomListener {
 public:
  // Lets the scene hold an array of arrays.
  struct MultiDimensionalGameObject {
    std::vector<engine::GameObject*> objectsArray;
  };

  // Scene references, by screen position 0..3 where there are four.
  engine::GameObject* TIPButtonObject = nullptr;
  engine::GameObject* TIPObject = nullptr;
  engine::GameObject* firstPrizeObject = nullptr;
  engine::GameObject* SecondPrizeObject = nullptr;
  engine::GameObject* firstPrizeText = nullptr;
  engine::GameObject* secondPrizeText = nullptr;
  engine::AudioSource* WinSound = nullptr;
  engine::AudioSource* myTurnSource = nullptr;
  engine::AudioSource* oppoTurnSource = nullptr;
  std::array<MultiDimensionalGameObject, 4> PlayersPawns;
  std::array<engine::GameObject*, 4> PlayersDices{};
  std::array<engine::GameObject*, 4> HomeLockObjects{};
  engine::GameObject* ludoBoard = nullptr;
  // The board's controller ("GameSpecific"), which holds back the board events.
  rules::LudoGameController* ludoController = nullptr;
  std::array<engine::Image*, 4> diceBackgrounds{};
  std::array<MultiDimensionalGameObject, 4> playersPawnsColors;
  std::array<MultiDimensionalGameObject, 4> playersPawnsMultiple;
  engine::Color colorRed{0.980392, 0.047059, 0.047059, 1};
  engine::Color colorBlue{0, 0.337255, 1, 1};
  engine::Color colorYellow{1, 0.639216, 0, 1};
  engine::Color colorGreen{0.031373, 0.682353, 0.117647, 1};
  engine::GameObject* GameFinishWindow = nullptr;
  engine::GameObject* ScreenShotController = nullptr;
  engine::GameObject* invitiationDialog = nullptr;
  engine::GameObject* addedFriendWindow = nullptr;
  engine::GameObject* PlayerInfoWindow = nullptr;
  engine::GameObject* ChatWindow = nullptr;
  engine::GameObject* ChatButton = nullptr;
  bool SecondPlayerOnDiagonal = true;
  std::array<engine::GameObject*, 4> Players{};
  std::array<engine::GameObject*, 4> PlayersTimers{};
  std::array<engine::GameObject*, 4> PlayersChatBubbles{};
  std::array<engine::GameObject*, 4> PlayersChatBubblesText{};
  std::array<engine::GameObject*, 4> PlayersChatBubblesImage{};
  std::array<engine::GameObject*, 4> PlayersAvatarsButton{};

  // Run-time state
  bool AllPlayersReady = false;
  std::vector<std::string> PlayersIDs;
  std::vector<match::Picture> avatars;
  std::vector<std::string> names;
  std::vector<std::shared_ptr<match::PlayerObject>> playerObjects;
  std::vector<engine::GameObject*> ActivePlayers;
  int myIndex = 0;
  std::string myId;
  int currentPlayerIndex = 0;
  int ActivePlayersInRoom = 0;
  std::vector<match::Picture> emojiSprites;
  std::string CurrentPlayerID;
  std::vector<std::shared_ptr<match::PlayerObject>> playersFinished;
  bool iFinished = false;
  bool FinishWindowActive = false;
  int firstPlacePrize = 0;
  int secondPlacePrize = 0;
  int requiredToStart = 0;

  // Lifecycle: listens to the room while it exists; set-up on the first frame.
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  // Set-up and start gate (game_gui_setup.cpp)
  // The sixteen set-up steps, in order.
  void setUpMatch();
  // Waits every 0.1 s until enough players are ready, then sets the first turn.
  engine::Task waitForPlayersToStart();

  // Turns and clocks (game_gui_turns.cpp)
  int GetCurrentPlayerIndex() const override { return currentPlayerIndex; }
  // Advances from seat `current` to the next seat whose frame is active.
  void setCurrentPlayerIndex(int current);
  // Starts the turn of seat currentPlayerIndex: own, bot's or opponent's.
  void SetTurn();
  void SetMyTurn();
  void SetOpponentTurn();
  void BotTurn();
  // The current turn is over: a bot's advances locally, the local player's is handed on.
  void SendFinishTurn() override;
  // Advances past the current seat and starts the next turn, without an event.
  void BotDelay();
  // Shows the current seat's clock, hides all others (hiding refills).
  void StartTimer();
  void StopTimers();
  void PauseTimers() override;
  void restartTimer() override;
  void PlayMyTurnSound() override;

  // Match events (game_gui_events.cpp)
  void OnEvent(std::uint8_t code, const services::EventContent& content, int senderActor);
  void onEvent(std::uint8_t code, const services::EventContent& content, int senderActor) override {
    OnEvent(code, content, senderActor);
  }
  // Applies another device's hand-over of seat i when it is the current seat here.
  void receiveHandOver(int seat);

  // Finishing and leaving (game_gui_finishing.cpp)
  // The board reports that the current seat finished.
  void FinishedGame() override;
  void SetFinishGame(const std::string& id, bool me);
  // Index of the first seat with that id, or -1.
  int GetPlayerPosition(const std::string& id) const;
  void setPlayerDisconnected(int i);
  void onPlayerLeft(const services::PlayerInfo& player) override;
  void CheckPlayersIfShouldFinishGame();
  bool CheckIfOtherPlayerIsBot();
  void AddBotToListOfWinners();
  void StopAndFinishGame();
  void LeaveGame(bool finishWindow);
  void TIPButton();

  // Results, sharing and the player card (game_gui_results.cpp)
  void ShowGameFinishWindow();
  void FacebookShare();
  void ShareScreenShot();
  void ButtonClick(const std::string& id);
  void AddFriendButtonClick();
  void ShowHideChatWindow();

  // The seat's frame, or nullptr before set-up.
  PlayerAvatarController* avatarOf(const match::PlayerObject& seat) const;
  // Screen position of each seat, by seat index (filled by the set-up).
  const std::vector<int>& screenPositions() const { return screenPositions_; }

  // The address of the app's store page, shared with links and screenshots.
  static std::string storePageAddress();

 private:
  match::GameManager& gameManager() const;
  services::ServiceHub& hub() const;
  services::RoomService* rooms() const;
  void raise(std::uint8_t code, const services::EventContent& content);
  void playAudio(engine::AudioSource* source);

  // Set-up steps
  void colourAndTurnBoard();
  void chargeEntryFee();
  void makeSeats();
  void layOutFrames();
  void placeSeats();
  void placeSeat(match::PlayerObject& seat, int s, int position, int k);
  void fixPrizes();
  void showHomeLocks();
  void countBotsAndAbsentees();

  // Events
  void onChatMessage(std::string_view text, int senderActor, bool emoji);
  void onAddFriend(std::string_view text, int senderActor);
  void onFinishedGame(std::string_view text, int senderActor);
  const services::RoomInfo* currentRoom() const;
  // The room name of the sending actor, or nullptr for an actor not in the room.
  static const std::string* senderName(const services::RoomInfo* room, int senderActor);
  // Whether the sending actor may speak for the seat or player `id`: it is
  // that player, or the master client speaking for a bot seat.
  bool speaksFor(const std::string& id, int senderActor) const;
  // Runs `apply` once the board events that arrived before have taken
  // effect and `ready` (if any) holds.
  void afterBoardEvents(std::function<void()> apply, std::function<bool()> ready = {});
  // The board controller of the match scene, if there is one.
  rules::LudoGameController* board() const { return ludoController; }

  // Finishing
  bool isActive(const match::PlayerObject& seat) const;
  bool isFinished(const match::PlayerObject& seat) const;
  void payOut(int place);
  // Whether the seat has brought home what finishes the game, on this board.
  bool broughtHome(int seat) const;
  // Whether a seat other than `seat` and the local one still plays here.
  bool othersStillPlaying(int seat) const;
  // Places the waiting finishers whose phones saw no one else playing, once
  // no one else plays here either.
  void placeWaitingFinishers();

  // The die and the clock of each seat, taken when the seat is placed: every
  // turn start, throw and move reaches them.
  struct SeatParts {
    rules::GameDiceController* die = nullptr;
    UpdatePlayerTimer* clock = nullptr;
  };
  UpdatePlayerTimer* clockOf(int seat) const;

  std::vector<int> screenPositions_;
  std::vector<SeatParts> seatParts_;
  // Other players placed on their phones as the last one playing, in the
  // order their finishes arrived, while this phone still sees others play.
  std::vector<std::string> waitingFinishers_;
  services::RoomService* listeningTo_ = nullptr;
  mutable match::GameManager* gameManager_ = nullptr;
  mutable services::ServiceHub* hub_ = nullptr;
  // Expires with the controller, so an answer arriving after the scene was
  // left is dropped.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace game
