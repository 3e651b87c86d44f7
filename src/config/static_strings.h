#pragma once

#include <array>
#include <string>
#include <string_view>

namespace config {

// The game's configuration: tables, prices, timings, texts and preference
// keys, fixed for the whole run. The four service identifiers are deployment
// settings, loaded once at start (DeploymentSettings) before anything reads them.
class StaticStrings {
 public:
  StaticStrings() = delete;

  // Service identifiers (deployment settings; empty until loaded).
  static std::string PhotonAppID;
  static std::string PhotonChatID;
  static std::string PlayFabTitleID;
  static std::string adMobAndroidID;

  // Matchmaking and room timing
  static constexpr float WaitTimeUntilStartWithBots = 5.0f;
  static constexpr float photonDisconnectTimeout = 0.2f;
  static constexpr float photonDisconnectTimeoutLong = 300.0f;
  static constexpr bool isFourPlayerModeEnabled = true;

  // Tables: entry i of one belongs to entry i of the other.
  static constexpr std::array<int, 8> bidValues = {500, 2000, 10000, 50000, 250000, 1000000, 2000000, 5000000};
  static constexpr std::array<std::string_view, 8> bidValuesStrings = {"500", "2000", "10k", "50k",
                                                                        "250k", "1M", "2M", "5M"};

  // Economy
  static constexpr int initCoinsCountGuest = 5000;
  static constexpr int initCoinsCountFacebook = 20000;
  static constexpr int CoinsForLinkToFacebook = 15000;
  static constexpr int rewardForVideoAd = 250;
  static constexpr int rewardCoinsForFriendInvite = 0;
  static constexpr int rewardCoinsForShareViaFacebook = 50;
  static constexpr bool hideCoinsTabInShop = false;
  static constexpr std::array<int, 6> chatPrices = {1000, 5000, 10000, 50000, 100000, 250000};
  static constexpr std::array<int, 5> emojisPrices = {1000, 5000, 10000, 50000, 100000};

  // Leaderboard
  static constexpr std::string_view leaderboardName = "coinsLeaderboard";
  static constexpr int showLeaderboardsPlayersCount = 100;

  // Texts shown or sent to others
  static constexpr std::string_view facebookShareLinkTitle = "I'm playing Ludo!. Available on Android and iOS.";
  static constexpr std::string_view facebookInviteMessage = "Come play this great game!";
  static constexpr std::string_view SharePrivateLinkMessage = "Join me in Ludo. My PRIVATE ROOM CODE is:";
  static constexpr std::string_view SharePrivateLinkMessage2 = "Download Ludo from:";
  static constexpr std::string_view ShareScreenShotText =
      "I finished game in Ludo. It's my score :-) Join me and download Ludo:";
  static constexpr std::string_view addCoinsHackString = "Trick:GiveGold";
  // The store page is "market://details?id=" and this.
  static constexpr std::string_view applicationId = "com.ludo.qorvi.new2020";

  // Quick chat
  static constexpr std::array<std::string_view, 18> chatMessages = {
      "Please don't kill", "Play Fast", "I will eat you", "You are good",     "Well played", "Today is your day",
      "Hehehe",            "Unlucky",   "Thanks",         "Yeah",             "Remove Blockade", "Good Game",
      "Oops",              "Today is my day", "All the best", "Hi",           "Hello",       "Nice move"};
  static constexpr std::array<std::string_view, 6> chatNames = {"Motivate", "Emoticons", "Cheers",
                                                                 "Gags",     "Laughing",  "Talking"};
  static constexpr std::array<std::array<std::string_view, 6>, 6> chatMessagesExtended = {{
      {"Never give up", "You can do it", "I know you have it in you!", "You play like a pro!", "You can win now!",
       "You're great!"},
      {":)", ":(", ":o", ";D", ":P", ":|"},
      {"Keep it going", "Go opponents!", "Fabulastic", "You're awesome", "Best shot ever", "That was amazing"},
      {"OMG", "LOL", "ROFL", "O'RLY?!", "CYA", "YOLO"},
      {"Hahaha!!!", "Ho ho ho!!!", "Mwhahahaa", "Jejeje", "Booooo!", "Muuuuuuuhhh!"},
      {"Yes", "No", "I don't know", "Maybe", "Definitely", "Of course"},
  }};

  // Stored-preference keys of the switches (1 = off, absent or 0 = on).
  static constexpr std::string_view SoundsKey = "EnableSounds";
  static constexpr std::string_view VibrationsKey = "EnableVibrations";
  static constexpr std::string_view NotificationsKey = "EnableNotifications";
  static constexpr std::string_view FriendsRequestesKey = "EnableFriendsRequestes";
  static constexpr std::string_view PrivateRoomKey = "EnablePrivateRoomRequestes";
};

class GDPR_Strings {
 public:
  GDPR_Strings() = delete;
  static constexpr std::string_view playerPrefsKey = "GDPR_Dialog_Key";
};

}  // namespace config
