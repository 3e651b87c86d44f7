// PlayFabManager: the sign-in flows on the backend — guest, e-mail,
// registration, password reset, social sign-in and link — and the initial data
// of accounts new to this game.
#include <string>

#include "account/connection_lost_controller.h"
#include "account/email_address_check.h"
#include "account/facebook_manager.h"
#include "account/pref_keys.h"
#include "account/stored_credentials.h"
#include "engine/object_edits.h"
#include "engine/device.h"
#include "engine/game_object.h"
#include "engine/image.h"
#include "engine/input_field.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/random.h"
#include "engine/text.h"
#include "lobby/play_fab_manager.h"
#include "config/static_strings.h"
#include "match/game_manager.h"
#include "services/backend_service.h"
#include "services/service_hub.h"
#include "services/social_network.h"

namespace lobby {
namespace {

using account::MyPlayerData;
namespace keys = account::pref_keys;

constexpr int kGuestNameDigits = 6;
constexpr const char* kInvalidInputText = "Invalid input specified";
constexpr const char* kResetSentText = "Email sent to your address. Check your inbox";
constexpr const char* kResetUnknownText = "Account with specified email doesn't exist";
constexpr const char* kFacebookIdKey = "FacebookID";
constexpr const char* kAvatarUrlKey = "PlayerAvatarUrl";
// Key inside the account's backend data. The copy on the device is separate: saveLoggedType writes
// it to the prefs under keys::LoggedType, so a sign-in has to update both.
constexpr const char* kLoggedTypeKey = "LoggedType";

std::string key(std::string_view k) { return std::string(k); }

// The text is set before the object is activated, so an old message is not shown again. A null
// object is ignored, and an object without a Text component is still activated with whatever it
// displays.
void showText(engine::GameObject* object, const std::string& text) {
  if (!object) return;
  if (auto* label = object->getComponent<engine::Text>()) label->text = text;
  object->setActive(true);
}

// A missing field reads as an empty string, so the flows below can pass the result on without
// checking each widget.
std::string inputText(const engine::InputField* field) { return field ? field->text() : std::string(); }

// The sign-in flows call this only from their success callbacks, so a failed attempt leaves the
// previously saved kind in place. The prefs are saved at once rather than left for a later save.
void saveLoggedType(engine::Device& device, const char* kind) {
  device.prefs().setString(keys::LoggedType, kind);
  device.prefs().save();
}

services::BackendService* backendOf(engine::Device& device) { return services::ServiceHub::of(device).backend; }

// Returns nothing both when there is no social service and when it holds no token; callers treat
// the two alike. The token is registered with the log as a secret before it is handed out, so the
// registration precedes any message a caller might write.
std::optional<std::string> socialToken(engine::Device& device) {
  services::SocialNetwork* social = services::ServiceHub::of(device).social;
  const auto token = social ? social->accessToken() : std::nullopt;
  if (!token) return std::nullopt;
  device.log().registerSecret(token->tokenString);
  return token->tokenString;
}

}  // namespace

// Digits are drawn and appended one at a time, which keeps leading zeros and a fixed length: draws
// of 0, 4, 2, 0, 7, 1 give "Guest042071".
std::string PlayFabManager::newGuestName(engine::Random& random) {
  std::string name = "Guest";
  for (int i = 0; i < kGuestNameDigits; ++i) name += static_cast<char>('0' + random.range(0, 8));
  return name;
}

void PlayFabManager::OnPlayFabError(const services::ServiceError& error) {
  device().log().error("Playfab Error: " + error.message);
}

void PlayFabManager::showConnectionLost() {
  if (auto* dialog = match::GameManager::Instance().connectionLost) dialog->showDialog();
}

// Signs in with the guest identifier that StoredCredentials gives for this device. The work is
// done in the success callback: it takes over the player id, settles the account data, records the
// sign-in kind and finally asks for the room service token. A missing backend and a failed request
// both end in the connection dialog.
void PlayFabManager::Login() {
  services::BackendService* backend = backendOf(device());
  if (!backend) return showConnectionLost();
  const std::string customId = account::StoredCredentials::guestIdentifier(device());
  backend->loginWithCustomId(
      customId,
      whileAlive([this](const services::SignInResult& result) {
        PlayFabId = result.playerId;
        MyPlayerData::Entries signInData;
        // Only a newly created account is sent a generated name; sending one for an existing
        // account would overwrite the name it already has. An existing account goes through the
        // title check instead, because it may still lack this game's initial data.
        if (result.newlyCreated) {
          signInData.emplace_back(key(MyPlayerData::PlayerName), newGuestName(device().random()));
          setInitNewAccountData(false);
        } else {
          CheckIfFirstTitleLogin(PlayFabId, false);
        }
        updateDisplayName();
        // Added for new and existing accounts alike, so the update below has at least this one
        // entry.
        signInData.emplace_back(kLoggedTypeKey, keys::LoggedGuest);
        myData().UpdateUserData(signInData);
        saveLoggedType(device(), keys::LoggedGuest);
        if (fbManager) fbManager->showLoadingCanvas();
        GetPhotonToken();
      }),
      whileAlive([this](const services::ServiceError& error) {
        OnPlayFabError(error);
        showConnectionLost();
      }));
}

// Uses the saved credentials if there are any, otherwise the form. The warning from an earlier
// attempt is hidden first and comes back only if this attempt fails too.
void PlayFabManager::LoginWithEmailAccount() {
  show(loginInvalidEmailorPassword, false);
  std::string email = inputText(loginEmail);
  std::string password = inputText(loginPassword);
  // A saved pair replaces both fields together, so an e-mail from the form is never combined with
  // a saved password.
  if (auto saved = account::StoredCredentials::savedEmailPair(device())) {
    email = saved->email;
    password = saved->password;
  }
  services::BackendService* backend = backendOf(device());
  if (!backend) return show(loginInvalidEmailorPassword, true);
  backend->loginWithEmail(
      email, password,
      whileAlive([this, email, password](const services::SignInResult& result) {
        PlayFabId = result.playerId;
        show(loginCanvas, false);
        account::StoredCredentials::saveEmailPair(device(), email, password);
        saveLoggedType(device(), keys::LoggedEmail);
        if (result.newlyCreated) {
          setInitNewAccountData(false);
        } else {
          CheckIfFirstTitleLogin(PlayFabId, false);
        }
        // A separate request from the title check above, so the two replies may arrive in either
        // order. The false means that no social avatar is recorded if the account has no stored
        // name.
        fetchStoredName(PlayFabId, false);
        if (fbManager) fbManager->showLoadingCanvas();
        GetPhotonToken();
      }),
      whileAlive([this](const services::ServiceError& error) {
        show(loginInvalidEmailorPassword, true);
        OnPlayFabError(error);
      }));
}

// Checks the form locally, then creates the account. Both local and backend failures are shown in
// registerInvalidInput, which is hidden at the start so that an old message does not outlive a new
// attempt.
void PlayFabManager::RegisterNewAccountWithID() {
  const std::string email = inputText(regiterEmail);
  const std::string password = inputText(registerPassword);
  const std::string nickname = inputText(registerNickname);
  show(registerInvalidInput, false);
  // Invalid input ends here, before any request is sent.
  if (!account::isValidRegistration(email, password, nickname)) return showText(registerInvalidInput, kInvalidInputText);
  services::BackendService* backend = backendOf(device());
  if (!backend) return showText(registerInvalidInput, "No backend service on this device");
  backend->registerWithEmail(
      email, password,
      whileAlive([this, email, password, nickname](const services::SignInResult& result) {
        PlayFabId = result.playerId;
        show(registerCanvas, false);
        account::StoredCredentials::saveEmailPair(device(), email, password);
        saveLoggedType(device(), keys::LoggedEmail);
        // The nickname goes into the shared GameManager before the next two calls, neither of
        // which receives it as an argument, so the shared name is already the new one when they
        // run.
        match::GameManager::Instance().nameMy = nickname;
        setInitNewAccountData(false);
        updateDisplayName();
        myData().UpdateUserData({{kLoggedTypeKey, keys::LoggedEmail}, {key(MyPlayerData::PlayerName), nickname}});
        if (fbManager) fbManager->showLoadingCanvas();
        GetPhotonToken();
      }),
      whileAlive([this](const services::ServiceError& error) {
        showText(registerInvalidInput, error.message);
        device().log().error("Playfab Error: " + error.code + " " + error.message);
      }));
}

// Success and failure are written to the same text object. It is hidden while the request runs,
// and showText activates it again with the result.
void PlayFabManager::resetPassword() {
  show(resetPasswordInformationText, false);
  services::BackendService* backend = backendOf(device());
  if (!backend) return showText(resetPasswordInformationText, kResetUnknownText);
  backend->sendAccountRecoveryEmail(
      inputText(resetPasswordEmail), whileAlive([this] { showText(resetPasswordInformationText, kResetSentText); }),
      whileAlive([this](const services::ServiceError&) { showText(resetPasswordInformationText, kResetUnknownText); }));
}

// Needs both a backend and a social access token; without either, no request is sent and the
// player gets the connection dialog. On success the Facebook id and avatar address are written on
// each sign-in, while the name is treated differently for new and existing accounts.
void PlayFabManager::LoginWithFacebook() {
  services::BackendService* backend = backendOf(device());
  const auto token = socialToken(device());
  if (!backend || !token) {
    OnPlayFabError({services::errc::Unavailable, "no social access token or backend"});
    return showConnectionLost();
  }
  backend->loginWithSocialToken(
      *token,
      whileAlive([this](const services::SignInResult& result) {
        match::GameManager& gm = match::GameManager::Instance();
        PlayFabId = result.playerId;
        saveLoggedType(device(), keys::LoggedFacebook);
        if (result.newlyCreated) {
          setInitNewAccountData(true);
        } else {
          CheckIfFirstTitleLogin(PlayFabId, true);
        }
        updateDisplayName();
        MyPlayerData::Entries signInData = {{kLoggedTypeKey, keys::LoggedFacebook}, {kFacebookIdKey, gm.facebookIDMy}};
        // A new account takes its name from the social profile held in GameManager. For an
        // existing account the direction is reversed: fetchStoredName loads the stored name into
        // GameManager, so a name the player already has is not replaced by the social one.
        if (result.newlyCreated) {
          signInData.emplace_back(key(MyPlayerData::PlayerName), gm.nameMy);
        } else {
          fetchStoredName(PlayFabId, true);
        }
        signInData.emplace_back(kAvatarUrlKey, gm.avatarMyUrl);
        myData().UpdateUserData(signInData);
        GetPhotonToken();
      }),
      whileAlive([this](const services::ServiceError& error) {
        device().log().error("Playfab Error: " + error.code + " " + error.message);
        // This one error code goes to the Facebook manager if there is one; other errors, or a
        // missing manager, fall through to the connection dialog.
        if (error.is(protocol::ErrorCode::SocialSignInUnavailable) && fbManager) return fbManager->socialUnavailable();
        showConnectionLost();
      }));
}

// Attaches the social identity to the account already signed in, so PlayFabId stays as it is and
// no room token is requested. The record, the coin bonus and the menu widgets change only after
// the backend has confirmed the link.
void PlayFabManager::LinkFacebookAccount() {
  services::BackendService* backend = backendOf(device());
  const auto token = socialToken(device());
  if (!backend || !token) {
    OnPlayFabError({services::errc::Unavailable, "no social access token or backend"});
    return showConnectionLost();
  }
  backend->linkSocialAccount(
      *token, true,
      whileAlive([this] {
        match::GameManager& gm = match::GameManager::Instance();
        saveLoggedType(device(), keys::LoggedFacebook);
        // The record takes a new total, not an increment, so the bonus is added to the current
        // balance here. A balance of 1000 is written as 1000 plus CoinsForLinkToFacebook.
        const int coins = myData().GetCoins() + config::StaticStrings::CoinsForLinkToFacebook;
        myData().UpdateUserData({{kLoggedTypeKey, keys::LoggedFacebook},
                                 {kFacebookIdKey, gm.facebookIDMy},
                                 {kAvatarUrlKey, gm.avatarMyUrl},
                                 {key(MyPlayerData::PlayerName), gm.nameMy},
                                 {key(MyPlayerData::AvatarIndexKey), "fb"},
                                 {key(MyPlayerData::CoinsKey), std::to_string(coins)}});
        // The avatar and name widgets are updated directly in the open menu. Either object may be
        // absent or lack the expected component, so each is checked separately and one can be
        // updated without the other.
        if (gm.myAvatarGameObject) {
          if (auto* image = gm.myAvatarGameObject->getComponent<engine::Image>()) image->picture = gm.facebookAvatar;
        }
        if (gm.myNameGameObject) {
          if (auto* text = gm.myNameGameObject->getComponent<engine::Text>()) text->text = gm.nameMy;
        }
        show(gm.FacebookLinkButton, false);
        show(gm.FacebookInviteFriendsButton, true);
      }),
      whileAlive([this](const services::ServiceError& error) {
        OnPlayFabError(error);
        if (error.is(protocol::ErrorCode::SocialSignInUnavailable) && fbManager) return fbManager->socialUnavailable();
        showConnectionLost();
      }));
}

// The token wait does not wait for this check; its write still reaches the
// backend through the record.
void PlayFabManager::CheckIfFirstTitleLogin(const std::string& id, bool fb) {
  // The id is a parameter, so callers must already have the player id from the sign-in result. The
  // flag fb is only carried through to setInitNewAccountData.
  services::BackendService* backend = backendOf(device());
  if (!backend) return;
  backend->getUserData(
      id,
      whileAlive([this, fb](const services::UserData& data) {
        // The presence of this key marks the account as set up; its value is not read. A failed
        // read goes to the other callback, which only logs, so an error is not mistaken for a
        // first login and existing data is not reset.
        if (data.contains(key(MyPlayerData::TitleFirstLoginKey))) return;
        device().log().info("First login for this title. Set initial data");
        setInitNewAccountData(fb);
      }),
      whileAlive([this](const services::ServiceError& error) { OnPlayFabError(error); }));
}

// Brings the local and stored names into agreement. A stored name wins and replaces GameManager's
// nameMy; if none is stored, the current nameMy is written to the account instead.
void PlayFabManager::fetchStoredName(const std::string& id, bool social) {
  services::BackendService* backend = backendOf(device());
  if (!backend) return;
  backend->getUserData(
      id,
      whileAlive([social](const services::UserData& data) {
        match::GameManager& gm = match::GameManager::Instance();
        if (auto it = data.find(key(MyPlayerData::PlayerName)); it != data.end()) {
          gm.nameMy = it->second;
          return;
        }
        MyPlayerData::Entries name = {{key(MyPlayerData::PlayerName), gm.nameMy}};
        // Reached only when no name was stored, so a social player who already has one keeps the
        // current avatar choice.
        if (social) name.emplace_back(key(MyPlayerData::AvatarIndexKey), "fb");
        myData().UpdateUserData(name);
      }),
      whileAlive([this](const services::ServiceError& error) { OnPlayFabError(error); }));
}

}  // namespace lobby
