#pragma once

namespace engine {
class Device;
class GameObject;
}  // namespace engine

namespace shell {

// The start scene "LoginSplash": the login screen and the splash shown while
// signing in, the e-mail, registration and reset dialogs, and — created once
// and kept across scene loads — the PlayFabManager, the FacebookManager, the
// connection-lost dialog and the built-in pictures. Object names are listed
// in docs/automation.md.
void buildLoginSplashScene(engine::Device& device, engine::GameObject& root);

}  // namespace shell
