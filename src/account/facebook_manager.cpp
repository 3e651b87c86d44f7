/*
 * Signs the player in and keeps the login screens in step with the outcome. Start prepares the
 * social network and then resumes the stored kind of sign-in through initSession. A social sign-in
 * goes from requestSocialLogin to AuthCallback and startSocialSession, which asks for name and
 * picture at once; profileAnswered hands over to PlayFabManager when both are in, and
 * profileFailed leads back to the login screen. The LinkFbAccount flag in GameManager turns the
 * same path into linking an existing account, so it must be set before the login is requested.
 */
#include "account/facebook_manager.h"

#include <boost/json.hpp>

#include "account/pref_keys.h"
#include "engine/button.h"
#include "account/facebook_friends_menu.h"
#include "engine/device.h"
#include "engine/game_object.h"
#include "engine/input_field.h"
#include "engine/log.h"
#include "engine/object_edits.h"
#include "engine/platform.h"
#include "engine/prefs.h"
#include "engine/text.h"
#include "lobby/play_fab_manager.h"
#include "lobby/random_game.h"
#include "match/game_manager.h"
#include "services/service_hub.h"

namespace account {
namespace {

constexpr const char* kNamePath = "me?fields=name";
constexpr const char* kPicturePath = "/me?fields=picture.width(200).height(200)";
constexpr const char* kInvitableFriendsPath = "/me/invitable_friends?limit=5000&fields=id,name,picture.width(100).height(100)";

// A field that is not set is skipped, so a dialog can close without it.
void clear(engine::InputField* field) {
  if (field) field->setText({});
}

// A graph answer's text at a path of object keys; nothing when any step is
// missing or not of that shape.
std::optional<std::string> jsonText(const std::string& raw, std::initializer_list<std::string_view> path) {
  // The error_code overload reports malformed text through ec instead of throwing, so a bad answer
  // ends as "nothing" here.
  boost::system::error_code ec;
  const boost::json::value root = boost::json::parse(raw, ec);
  if (ec) return std::nullopt;
  const boost::json::value* at = &root;
  // Descends one object per key: {"picture", "data", "url"} on {"picture":{"data":{"url":"x"}}}
  // gives "x". An array, string or missing key on the way ends the walk.
  for (std::string_view key : path) {
    const auto* object = at->if_object();
    if (!object) return std::nullopt;
    at = object->if_contains(key);
    if (!at) return std::nullopt;
  }
  // Only a JSON string counts; a bare number such as 12 at the end of the path gives nothing.
  if (const auto* text = at->if_string()) return std::string(*text);
  return std::nullopt;
}

services::SocialNetwork* socialNetwork(engine::Device& device) { return services::ServiceHub::of(device).social; }

}  // namespace

// Each instance registers itself and looks up the backend manager, but the logged flag in
// GameManager lets only the first one open a session.
void FacebookManager::Start() {
  match::GameManager& gm = match::GameManager::Instance();
  gm.facebookManager = this;
  device().dontDestroyOnLoad(gameObject());
  device().platform().setKeepAwake(true);
  if (engine::GameObject* manager = device().find(lobby::PlayFabManager::kObjectName)) {
    playFabManager = manager->getComponent<lobby::PlayFabManager>();
  }
  services::SocialNetwork* social = socialNetwork(device());
  // Done before the logged check, so a later instance's login screen gets the same notice.
  if (!social) showSocialUnavailable();
  if (gm.logged) return;
  // Set before the initialisation is requested, because its answer may come later and another
  // Start in between must not begin a second session.
  gm.logged = true;
  // A device without a social network still signs in as a guest or by e-mail.
  if (!social) {
    device().log().info("No social network on this device");
    initSession();
    return;
  }
  // An already initialised network goes straight to the session; otherwise InitCallback takes the
  // same two steps when initialisation is done.
  if (social->isInitialized()) {
    social->activateApp();
    initSession();
    return;
  }
  social->init(whileAlive([this](bool isGameShown) { OnHideUnity(isGameShown); }),
               whileAlive([this] { InitCallback(); }),
               whileAlive([this](const services::ServiceError& error) {
                 device().log().error("Failed to Initialize the Facebook SDK " + error.message);
               }));
}

// Without a social network the login screen says so plainly instead of
// offering a sign-in that cannot happen.
void FacebookManager::showSocialUnavailable() {
  engine::GameObject* button = device().findPath("LoginSplash/LoginCanvas/FbLoginButton");
  if (button == nullptr) return;
  if (auto* tap = button->getComponent<engine::Button>()) tap->interactable = false;
  if (engine::GameObject* label = button->findPath("Label")) {
    if (auto* text = label->getComponent<engine::Text>()) text->text = kSocialUnavailable;
  }
  if (engine::GameObject* reward = button->findPath("Reward")) reward->setActive(false);
}

// When linking, just the link button is hidden and the player stays where they are; otherwise the
// login screen replaces the splash.
void FacebookManager::socialUnavailable() {
  LoggedIn = false;
  match::GameManager& gm = match::GameManager::Instance();
  if (gm.LinkFbAccount) {
    show(gm.FacebookLinkButton, false);
    return;
  }
  showSocialUnavailable();
  show(splashCanvas, false);
  show(loginCanvas, true);
  // This enables both login buttons, so the social one has to be disabled after it; in the other
  // order it would end up clickable.
  setLoginButtonsClickable();
  if (auto* button = facebookLoginButton ? facebookLoginButton->getComponent<engine::Button>() : nullptr)
    button->interactable = false;
}

void FacebookManager::OnDestroy() {
  match::GameManager& gm = match::GameManager::Instance();
  // A newer instance may have registered since; clearing without this check would remove its
  // entry.
  if (gm.facebookManager == this) gm.facebookManager = nullptr;
}

void FacebookManager::InitCallback() {
  services::SocialNetwork* social = socialNetwork(device());
  if (!social || !social->isInitialized()) {
    device().log().error("Failed to Initialize the Facebook SDK");
    return;
  }
  social->activateApp();
  initSession();
}

// A time scale of 0 halts scaled game time while the game is hidden, and 1 resumes it.
void FacebookManager::OnHideUnity(bool isGameShown) { device().timeScale = isGameShown ? 1.0 : 0.0; }

// Repeats the last kind of sign-in from the preferences. An empty or unknown kind matches no
// branch, so nothing is started and the player picks one on the login screen. Without a backend
// manager no kind can proceed.
void FacebookManager::initSession() {
  const std::string kind = device().prefs().getString(pref_keys::LoggedType);
  if (!playFabManager) return;
  if (kind == pref_keys::LoggedFacebook) {
    services::SocialNetwork* social = socialNetwork(device());
    const auto token = social ? social->accessToken() : std::nullopt;
    // The stored kind outlived the social session: the player chooses again.
    if (!token) {
      device().log().warn("No social access token; showing the login screen");
      show(splashCanvas, false);
      show(loginCanvas, true);
      return;
    }
    startSocialSession(*token);
  } else if (kind == pref_keys::LoggedGuest) {
    playFabManager->Login();
  } else if (kind == pref_keys::LoggedEmail) {
    playFabManager->LoginWithEmailAccount();
  }
}

void FacebookManager::GuestLogin() {
  if (!LoggedIn && playFabManager) playFabManager->Login();
}

// Once a social sign-in is done (the menu's social entry), the button starts
// matchmaking instead.
void FacebookManager::FBLogin() {
  // LoggedIn is set by startSocialSession, and profileFailed takes it back, so after a failed
  // profile the button asks for a login again.
  if (LoggedIn) {
    if (playFabManager) playFabManager->JoinRoomAndStartGame();
    return;
  }
  requestSocialLogin();
}

void FacebookManager::FBLinkAccount() {
  // Set ahead of the login because AuthCallback, profileAnswered and profileFailed read it when
  // the answers arrive.
  match::GameManager::Instance().LinkFbAccount = true;
  FBLogin();
}

void FacebookManager::FBLoginWithoutLink() {
  // Resets the flag an earlier link attempt may have left, which would otherwise turn this sign-in
  // into a link.
  match::GameManager::Instance().LinkFbAccount = false;
  FBLogin();
}

void FacebookManager::IDLogin() {
  if (!LoggedIn) requestSocialLogin();
}

void FacebookManager::requestSocialLogin() {
  services::SocialNetwork* social = socialNetwork(device());
  if (!social) {
    device().log().warn("No social network on this device");
    // A null token stands for every login that did not happen, so a missing network and a refusal
    // both end by making the buttons clickable again.
    AuthCallback(nullptr);
    return;
  }
  social->logInWithReadPermissions(
      {"public_profile", "email"},
      whileAlive([this](const services::AccessToken& token) { AuthCallback(&token); }),
      whileAlive([this](const services::ServiceError& error) {
        device().log().info("Social login refused: " + error.message);
        AuthCallback(nullptr);
      }));
}

// The token itself is a secret: only its user and permissions are logged.
void FacebookManager::AuthCallback(const services::AccessToken* token) {
  if (!token) {
    setLoginButtonsClickable();
    device().log().info("User cancelled login");
    return;
  }
  match::GameManager& gm = match::GameManager::Instance();
  // Registered with the log before anything else is written about this login.
  device().log().registerSecret(token->tokenString);
  device().log().info("Social access token received for user " + token->userId);
  for (const std::string& permission : token->permissions) device().log().info("Granted permission: " + permission);
  // The splash covers the wait for the profile and the backend; linking leaves both canvases as
  // they are.
  if (!gm.LinkFbAccount) {
    show(loginCanvas, false);
    show(splashCanvas, true);
  }
  if (playFabManager) startSocialSession(*token);
}

// The kind of sign-in is stored once the backend has taken the social
// account (PlayFabManager): a refused link must leave a guest a guest.
void FacebookManager::startSocialSession(const services::AccessToken& token) {
  match::GameManager::Instance().facebookIDMy = token.userId;
  // Cleared before the requests go out. A profileFailed_ left from an earlier attempt would stop
  // profileAnswered at its first check, and an old nameIn_ would let it pass on the picture alone.
  nameIn_ = pictureIn_ = profileFailed_ = false;
  callApiToGetName();
  getMyProfilePicture(token.userId);
  LoggedIn = true;
}

// The backend step needs both: a new account is written with the name and
// the picture.
void FacebookManager::profileAnswered() {
  // Runs after each answer. If the name comes first, pictureIn_ is still false and it returns; the
  // picture's answer then passes. The order of the two does not matter, and one failure blocks the
  // step.
  if (!nameIn_ || !pictureIn_ || profileFailed_ || !playFabManager) return;
  if (match::GameManager::Instance().LinkFbAccount) {
    playFabManager->LinkFacebookAccount();
  } else {
    playFabManager->LoginWithFacebook();
  }
}

void FacebookManager::profileFailed() {
  // Both requests can fail; the second failure stops here, so the message and its timer start once
  // per attempt.
  if (profileFailed_) return;
  profileFailed_ = true;
  LoggedIn = false;
  // A failed link shows no message and no login screen.
  if (match::GameManager::Instance().LinkFbAccount) return;
  if (engine::GameObject* text = splashCanvas ? splashCanvas->findPath("LoadingText") : nullptr) {
    if (auto* label = text->getComponent<engine::Text>()) label->text = kProfileUnreadable;
  }
  // The splash stays up for kProfileMessageSeconds so that its text can be read before the login
  // screen takes over.
  invoke("offerLoginScreen", kProfileMessageSeconds, [this] {
    show(splashCanvas, false);
    show(loginCanvas, true);
    setLoginButtonsClickable();
  });
}

void FacebookManager::setLoginButtonsClickable() {
  for (engine::GameObject* object : {facebookLoginButton, guestLoginButton}) {
    if (auto* button = object ? object->getComponent<engine::Button>() : nullptr) button->interactable = true;
  }
}

void FacebookManager::showLoadingCanvas() {
  show(loginCanvas, false);
  show(splashCanvas, true);
}

void FacebookManager::callApiToGetName() {
  services::SocialNetwork* social = socialNetwork(device());
  if (!social) return;
  social->graphRequest(
      kNamePath,
      whileAlive([this](const services::GraphResult& result) {
        const auto name = jsonText(result.rawResult, {"name"});
        if (!name) return profileFailed();
        // Stored before profileAnswered is called, since that call may start the backend step that
        // uses the name.
        match::GameManager::Instance().nameMy = *name;
        device().log().info("My name " + *name);
        nameIn_ = true;
        profileAnswered();
      }),
      whileAlive([this](const services::ServiceError& error) {
        device().log().warn("Error retrieving name: " + error.message);
        profileFailed();
      }));
}

// Graph errors are logged without the answer's raw text, which may hold the
// token.
void FacebookManager::getFacebookInvitableFriends() {
  services::SocialNetwork* social = socialNetwork(device());
  if (!social || !social->isLoggedIn()) return;
  social->graphRequest(
      kInvitableFriendsPath,
      whileAlive([this](const services::GraphResult& result) {
        boost::system::error_code ec;
        const boost::json::value answer = boost::json::parse(result.rawResult, ec);
        // Unparsable text, a root that is not an object, or "data" that is missing or no array all
        // end here without touching the menu.
        const boost::json::object* object = ec ? nullptr : answer.if_object();
        const boost::json::value* data = object != nullptr ? object->if_contains("data") : nullptr;
        if (data == nullptr || !data->is_array()) return;
        device().log().info("Friends Count: " + std::to_string(data->as_array().size()));
        // Looked up when the answer arrives, not when the request is sent, because the menu may
        // have come or gone meanwhile.
        auto* menu = match::GameManager::Instance().facebookFriendsMenu;
        if (menu == nullptr) return;
        for (const boost::json::value& friendEntry : data->as_array()) {
          // jsonText takes text, so each entry is written back to JSON first. An entry lacking
          // name or id is skipped, while one lacking a picture is still added with an empty
          // address.
          const std::string text = boost::json::serialize(friendEntry);
          const auto name = jsonText(text, {"name"});
          const auto id = jsonText(text, {"id"});
          if (!name || !id) continue;
          menu->AddFacebookFriend(*name, *id, jsonText(text, {"picture", "data", "url"}).value_or(""));
        }
      }),
      whileAlive([this](const services::ServiceError& error) {
        device().log().warn("Something went wrong. " + error.message);
      }));
}

// The name and the picture are asked for side by side; the backend step
// waits for both (profileAnswered).
void FacebookManager::getMyProfilePicture(const std::string&) {
  // The user id passed in is not used: the path asks for "me", the account of the current login.
  services::SocialNetwork* social = socialNetwork(device());
  if (!social) return;
  social->graphRequest(
      kPicturePath,
      whileAlive([this](const services::GraphResult& result) {
        const auto url = jsonText(result.rawResult, {"picture", "data", "url"});
        if (!url) return profileFailed();
        match::GameManager& gm = match::GameManager::Instance();
        gm.avatarMyUrl = *url;
        // Picture values carry the "url:" prefix, while avatarMyUrl holds the plain address. All
        // three are set before profileAnswered may start the backend step.
        gm.avatarMy = gm.facebookAvatar = "url:" + *url;
        pictureIn_ = true;
        profileAnswered();
      }),
      whileAlive([this](const services::ServiceError& error) {
        device().log().error("Error retreiving image: " + error.message);
        profileFailed();
      }));
}

void FacebookManager::IDLoginButtonPressed() {
  show(loginCanvas, false);
  show(idLoginDialog, true);
}

void FacebookManager::showRegisterDialog() {
  show(idLoginDialog, false);
  show(idRegisterDialog, true);
}

void FacebookManager::showForgetPasswordDialog() {
  show(forgetPasswordDialog, true);
  show(idLoginDialog, false);
}

// The typed address, the password and the error notice are cleared, so reopening the dialog starts
// blank.
void FacebookManager::CloseLoginDialog() {
  show(loginInvalidEmailorPassword, false);
  clear(loginEmail);
  clear(loginPassword);
  show(loginCanvas, true);
  show(idLoginDialog, false);
}

void FacebookManager::CloseRegisterDialog() {
  clear(regiterEmail);
  clear(registerPassword);
  clear(registerNickname);
  show(registerInvalidInput, false);
  show(loginCanvas, true);
  show(idRegisterDialog, false);
}

// Returns to the login canvas rather than to the e-mail dialog from which it was opened.
void FacebookManager::CloseForgetPasswordDialog() {
  clear(resetPasswordEmail);
  show(resetPasswordInformationText, false);
  show(forgetPasswordDialog, false);
  show(loginCanvas, true);
}

// Start keeps this object across scene loads, so a scene change does not remove it and it has to
// be destroyed explicitly.
void FacebookManager::destroy() { gameObject().destroy(); }

void FacebookManager::startRandomGame() { lobby::startRandomGame(device()); }

}  // namespace account
