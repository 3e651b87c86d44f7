// `ludo --headless` over real sockets: a ludo-server on a free loopback port,
// the client signing in as a guest, registering an e-mail account and signing
// in with it, and reaching the menu each time.
#include "ludo_client_run.h"

namespace shell::test {
namespace {

using LudoSignIn = LudoClients;

// The runs are separate client processes against the fixture's one server, so accounts last from
// run to run. The order matters: the e-mail sign-in needs the account registered before it.
TEST_F(LudoSignIn, GuestThenRegisteredEmailAccountReachTheMenu) {
  const ClientRun guest = ludo("guest", "sign-in-guest");
  ASSERT_EQ(guest.exitCode, 0) << guest.out;
  // The closing quote is left out on purpose, since only the start of a guest's name is checked.
  EXPECT_NE(guest.out.find("MenuScene/TopBar/PlayerName shown text=\"Guest"), std::string::npos) << guest.out;
  EXPECT_NE(guest.out.find("MenuScene/TopBar/CoinsText shown text=\"5 000\""), std::string::npos) << guest.out;

  const ClientRun again = ludo("guest", "sign-in-guest");  // signs in on its own as the same guest
  ASSERT_EQ(again.exitCode, 0) << again.out;
  // Compares 40 characters from the first "PlayerName", enough to take in the text after it.
  // Output without that word makes substr throw, which also fails the test.
  const auto nameLine = [](const std::string& out) { return out.substr(out.find("PlayerName"), 40); };
  EXPECT_EQ(nameLine(again.out), nameLine(guest.out));

  const std::string dialog = "LoginSplash/IdLoginDialog/Panel/";
  const std::string reg = "LoginSplash/IdRegisterDialog/Panel/";
  // A folder not used before, so no earlier guest is signed in. Each script line is one command,
  // and the scene gets up to 30 to appear.
  const ClientRun registered = ludo("mail", scriptFile("register", "load LoginSplash\n"
                                                              "tap LoginSplash/LoginCanvas/EmailLoginButton\n"
                                                              "tap " + dialog + "RegisterButton\n"
                                                              "type " + reg + "EmailInput loop.user@example.com\n"
                                                              "type " + reg + "PasswordInput secret-42\n"
                                                              "type " + reg + "NicknameInput Looper\n"
                                                              "tap " + reg + "RegisterButton\n"
                                                              "await-scene MenuScene 30\n"
                                                              "read MenuScene/TopBar/PlayerName\n"));
  ASSERT_EQ(registered.exitCode, 0) << registered.out;
  EXPECT_NE(registered.out.find("PlayerName shown text=\"Looper\""), std::string::npos) << registered.out;

  // Another new folder: nothing from the registering phone is on it, so the nickname read at the
  // end must have come from the server.
  const ClientRun signedIn = ludo("other-phone", scriptFile("login", "load LoginSplash\n"
                                                               "tap LoginSplash/LoginCanvas/EmailLoginButton\n"
                                                               "type " + dialog + "EmailInput loop.user@example.com\n"
                                                               "type " + dialog + "PasswordInput secret-42\n"
                                                               "read " + dialog + "PasswordInput\n"
                                                               "tap " + dialog + "LoginButton\n"
                                                               "await-scene MenuScene 30\n"
                                                               "read MenuScene/TopBar/PlayerName\n"
                                                               "read MenuScene/TopBar/CoinsText\n"));
  ASSERT_EQ(signedIn.exitCode, 0) << signedIn.out;
  EXPECT_NE(signedIn.out.find("PlayerName shown text=\"Looper\""), std::string::npos) << signedIn.out;
  EXPECT_NE(signedIn.out.find("CoinsText shown text=\"5 000\""), std::string::npos) << signedIn.out;
  // The run merges the error stream into the output, so this covers what the client logs as well
  // as what the script reads.
  EXPECT_EQ(signedIn.out.find("secret-42"), std::string::npos) << signedIn.out;
}

}  // namespace
}  // namespace shell::test
