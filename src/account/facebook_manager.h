#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "engine/component.h"
#include "services/service_error.h"
#include "services/social_network.h"

namespace engine {
class GameObject;
class InputField;
}  // namespace engine
namespace lobby {
class PlayFabManager;
}

namespace account {

// The login screen's controls and the social network's side of sign-in,
// created by the start scene and kept across scene loads: the automatic
// sign-in by the stored kind, the login buttons and dialogs, the social login
// answer and the name and picture requests that feed the social sign-in.
class FacebookManager : public engine::Component {
 public:
  static constexpr std::string_view kObjectName = "FacebookManager";
  // What the login screen's social button says on a device without a social network.
  static constexpr const char* kSocialUnavailable = "Social sign-in is not available";
  // What the splash says when the social profile cannot be read, before the login screen returns.
  static constexpr const char* kProfileUnreadable = "Your social profile could not be read.";
  static constexpr double kProfileMessageSeconds = 3.0;

  lobby::PlayFabManager* playFabManager = nullptr;
  // A social sign-in is in progress or done.
  bool LoggedIn = false;

  // Login-screen objects, set by the start scene.
  engine::GameObject* facebookLoginButton = nullptr;
  engine::GameObject* guestLoginButton = nullptr;
  engine::GameObject* splashCanvas = nullptr;
  engine::GameObject* loginCanvas = nullptr;
  engine::GameObject* idLoginDialog = nullptr;
  engine::GameObject* idRegisterDialog = nullptr;
  engine::GameObject* forgetPasswordDialog = nullptr;
  engine::InputField* loginEmail = nullptr;
  engine::InputField* loginPassword = nullptr;
  engine::GameObject* loginInvalidEmailorPassword = nullptr;
  engine::InputField* regiterEmail = nullptr;
  engine::InputField* registerPassword = nullptr;
  engine::InputField* registerNickname = nullptr;
  engine::GameObject* registerInvalidInput = nullptr;
  engine::InputField* resetPasswordEmail = nullptr;
  engine::GameObject* resetPasswordInformationText = nullptr;

  // Lifecycle
  // When its scene starts (its objects set): registers in GameManager, keeps
  // its object, finds the PlayFabManager, tells the screen never to sleep
  // and, once per process, sets the social network up and signs in
  // automatically.
  void Start() override;
  void OnDestroy() override;

  // Login buttons
  void GuestLogin();
  void FBLogin();
  void FBLinkAccount();
  void FBLoginWithoutLink();
  void IDLogin();

  // Dialog navigation
  void IDLoginButtonPressed();
  void showRegisterDialog();
  void showForgetPasswordDialog();
  void CloseLoginDialog();
  void CloseRegisterDialog();
  void CloseForgetPasswordDialog();

  // Sign-in
  // The automatic sign-in by the stored "LoggedType".
  void initSession();
  // The social network's answer to a login request.
  void AuthCallback(const services::AccessToken* token);
  // Hides the login screen and shows the splash.
  void showLoadingCanvas();
  // Graph requests for the player's social name and picture; the picture's
  // answer starts the backend sign-in (or the link).
  void callApiToGetName();
  // Lists the player's invitable social friends in the friends window.
  void getFacebookInvitableFriends();
  void getMyProfilePicture(const std::string& userID);
  // Destroys its own object.
  void destroy();

  // Matchmaking: resets and shows the waiting screen, then joins or creates a
  // random room for the chosen type, mode and fee.
  void startRandomGame();

  // The backend has no social sign-in: the login screen returns with the social button disabled
  // and saying so; a link offered in the menu goes.
  void socialUnavailable();

 private:
  // Disables the login screen's social button and says why.
  void showSocialUnavailable();
  // Reads the player's social name and picture, then signs in or links at the backend.
  void startSocialSession(const services::AccessToken& token);
  void profileAnswered();
  // A graph request failed: no backend step; the splash says so and gives way to the login screen.
  void profileFailed();
  bool nameIn_ = false;
  bool pictureIn_ = false;
  bool profileFailed_ = false;
  void InitCallback();
  void OnHideUnity(bool isGameShown);
  void requestSocialLogin();
  void setLoginButtonsClickable();

  // Service answers do nothing once this object is gone.
  template <class F>
  auto whileAlive(F f) {
    return [weak = std::weak_ptr<char>(lifetime_), f = std::move(f)](auto&&... args) {
      if (!weak.expired()) f(std::forward<decltype(args)>(args)...);
    };
  }
  std::shared_ptr<char> lifetime_ = std::make_shared<char>();
};

}  // namespace account
