#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "account/my_player_data.h"
#include "match/game_enums.h"
#include "match/picture.h"

namespace engine { class GameObject; }
namespace lobby { class PlayFabManager; class ControlAvatars; }
namespace account { class FacebookManager; class FacebookFriendsMenu; class ConnectionLostController; }
namespace shell { class InitMenuScript; }
namespace ads { class AdsController; class InterstitialAds; }
namespace services { class ChatService; }

namespace match {

class IMiniGame;
class PlayerObject;

// The record of the signed-in player and the running match that outlives
// scene changes; one per device, reached through Instance().
class GameManager {
 public:
  // The current device's instance, created with the initial values on first use.
  static GameManager& Instance();

  // Puts the record back into its state between matches.
  void resetAllData();

  // Local player and sign-in state
  account::MyPlayerData myPlayerData;
  int gameStartUserDataUpdateCounter = 0;
  std::string nameMy;
  Picture avatarMy;
  std::string avatarMyUrl;
  Picture facebookAvatar;
  std::string facebookIDMy;
  bool LinkFbAccount = false;
  bool logged = false;
  bool offlineMode = false;
  std::vector<std::string> friendsIDForStatus;
  std::vector<std::vector<std::string>> friendsStatuses;

  // Match choice
  MyGameType type = MyGameType::TwoPlayer;
  MyGameMode mode = MyGameMode::Classic;
  int requiredPlayers = 4;
  int tableNumber = 0;
  int payoutCoins = 15000000;
  std::string privateRoomID;
  bool JoinedByID = false;
  std::string invitationID;

  // Room and waiting phase; an empty optional id is a free seat.
  bool roomOwner = false;
  int currentPlayersCount = 0;
  std::array<std::optional<std::string>, 3> opponentsIDs;
  std::array<std::string, 3> opponentsNames;
  std::array<Picture, 3> opponentsAvatars;
  int firstPlayerInGame = 0;
  int readyPlayers = 0;
  int readyPlayersCount = 1;
  bool gameSceneStarted = false;
  std::string GameScene = "SoccerScene";
  bool opponentDisconnected = false;

  // Running match
  std::vector<std::shared_ptr<PlayerObject>> playerObjects;
  std::shared_ptr<PlayerObject> currentPlayer;
  int myPlayerIndex = 0;
  bool diceShot = false;
  IMiniGame* miniGame = nullptr;
  bool needToKillOpponentToEnterHome = false;
  std::vector<int> botDiceValues;
  std::vector<double> botDelays;
  const double playerTime = 20.0;

  // Read but never filled by this game.
  std::string nameOpponent;
  Picture avatarOpponent;
  int cueIndex = 0;
  int cueTime = 0;

  // Registered references: set by the named object when it starts.
  lobby::PlayFabManager* playfabManager = nullptr;
  account::FacebookManager* facebookManager = nullptr;
  account::FacebookFriendsMenu* facebookFriendsMenu = nullptr;
  shell::InitMenuScript* initMenuScript = nullptr;
  lobby::ControlAvatars* controlAvatars = nullptr;
  account::ConnectionLostController* connectionLost = nullptr;
  services::ChatService* chatClient = nullptr;
  ads::AdsController* adsController = nullptr;
  ads::InterstitialAds* interstitialAds = nullptr;
  engine::GameObject* dialog = nullptr;
  engine::GameObject* matchPlayerObject = nullptr;
  engine::GameObject* backButtonMatchPlayers = nullptr;
  engine::GameObject* myAvatarGameObject = nullptr;
  engine::GameObject* myNameGameObject = nullptr;
  engine::GameObject* FacebookLinkButton = nullptr;
  engine::GameObject* FacebookInviteFriendsButton = nullptr;
  engine::GameObject* tablesCanvas = nullptr;
  engine::GameObject* MatchPlayersCanvas = nullptr;
  engine::GameObject* coinsTextMenu = nullptr;
  engine::GameObject* coinsTextShop = nullptr;
  engine::GameObject* invitationDialog = nullptr;
  engine::GameObject* friendButtonMenu = nullptr;
  engine::GameObject* smallMenu = nullptr;
};

}  // namespace match
