// Every sign-in path through the start scene, against the real service cores
// in this process: guest, e-mail, registration, reset, social sign-in and
// link, the token wait, and the way back after a lost room connection.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "account/facebook_manager.h"
#include "config/static_strings.h"
#include "engine/prefs.h"
#include "engine/random.h"
#include "engine/secret_store.h"
#include "refusing_backend.h"
#include "sign_in_world.h"

namespace account::test {
namespace {

// Scene paths of the login screen and its dialogs; the tests add the name of a button, input or
// text to them with at().
constexpr const char* kLogin = "LoginSplash/LoginCanvas";
constexpr const char* kEmailDialog = "LoginSplash/IdLoginDialog/Panel";
constexpr const char* kRegisterDialog = "LoginSplash/IdRegisterDialog/Panel";
constexpr const char* kResetDialog = "LoginSplash/ForgetPasswordDialog/Panel";

std::string at(std::string_view base, std::string_view rest) { return std::string(base) + "/" + std::string(rest); }

// Common ground for the sign-in tests: a world that starts phones by name, plus helpers to
// register an account and to read what the backend stored. A test usually taps its way through the
// login screen, waits for the menu and then compares the phone's state with the stored data.
class SignIn : public ::testing::Test {
 protected:
  // The world member is already built when this body runs, but the phones are started in the test
  // bodies, so they see these ids.
  SignIn() {
    config::StaticStrings::PhotonAppID = kRoomsAppId;
    config::StaticStrings::PhotonChatID = kChatAppId;
  }

  // The account's data as the backend holds it.
  services::UserData stored(Phone& phone, const std::string& id) {
    // Stays empty until the answer arrives. No error callback is given, so a failed read shows up
    // as the five-second wait running out.
    std::optional<services::UserData> data;
    phone.backend.getUserData(id, [&](const services::UserData& d) { data = d; }, {});
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value. After a timeout the caller gets empty data.
    EXPECT_TRUE(world.runUntil([&] { return data.has_value(); }, 5.0));
    return data.value_or(services::UserData{});
  }
  // Gives an empty string while the phone has no manager, so a comparison with a real id fails
  // instead of crashing.
  std::string playerId(Phone& phone) { return phone.manager() ? phone.manager()->PlayFabId : std::string(); }

  // Must start from the login screen, as its first tap is the e-mail button there. It only sends
  // the form; the caller waits for the menu or for the error text. A failed ASSERT ends this
  // helper but not the calling test.
  void registerAccount(Phone& phone, const std::string& email, const std::string& password,
                       const std::string& nickname) {
    ASSERT_TRUE(phone.tap(at(kLogin, "EmailLoginButton")));
    ASSERT_TRUE(phone.tap(at(kEmailDialog, "RegisterButton")));
    phone.type(at(kRegisterDialog, "EmailInput"), email);
    phone.type(at(kRegisterDialog, "PasswordInput"), password);
    phone.type(at(kRegisterDialog, "NicknameInput"), nickname);
    ASSERT_TRUE(phone.tap(at(kRegisterDialog, "RegisterButton")));
  }

  SignInWorld world;
};

// The fixed 4 is the version digit of a random UUID, and the group after it must start with 8, 9,
// a or b, the standard variant. Upper-case hex digits do not match.
const std::regex kUuidV4("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
const std::regex kGuestName("Guest[0-8]{6}");

// Every digit 0 to 8 turns up in a few hundred names, and 9 never does.
TEST(GuestName, GuestAndSixDigitsFromZeroToEight) {
  // The fixed seed makes the run repeatable. 300 names give 1800 digits, so a digit that can occur
  // is practically certain to turn up.
  engine::Random random(3);
  std::set<char> digits;
  for (int i = 0; i < 300; ++i) {
    const std::string name = lobby::PlayFabManager::newGuestName(random);
    ASSERT_TRUE(std::regex_match(name, kGuestName)) << name;
    // Skips the five letters of "Guest" so that only the digits are collected.
    digits.insert(name.begin() + 5, name.end());
  }
  EXPECT_EQ(digits, (std::set<char>{'0', '1', '2', '3', '4', '5', '6', '7', '8'}));
}

TEST_F(SignIn, FirstGuestStartCreatesTheIdentifierAndTheAccountTheSecondReusesBoth) {
  // A pointer, because the phone is started a second time below and start() hands out the new one.
  Phone* phone = &world.start("ann");
  EXPECT_TRUE(phone->shown(kLogin));
  EXPECT_FALSE(phone->shown("LoginSplash/SplashCanvas"));
  EXPECT_NE(phone->read(at(kLogin, "GuestLoginButton/Reward")).find("text=\"5000\""), std::string::npos);
  EXPECT_NE(phone->read(at(kLogin, "FbLoginButton/Reward")).find("text=\"20000\""), std::string::npos);
  ASSERT_TRUE(phone->tap(at(kLogin, "GuestLoginButton")));
  ASSERT_TRUE(world.reachMenu(*phone));

  const std::string id = playerId(*phone);
  const auto identifier = phone->device->secrets().get("unique_identifier");
  ASSERT_TRUE(identifier);
  EXPECT_TRUE(std::regex_match(*identifier, kUuidV4)) << *identifier;
  // The identifier alone opens the guest account, so it belongs in the secret store and must not
  // appear in the plain preferences.
  EXPECT_FALSE(phone->device->prefs().hasKey("unique_identifier"));
  EXPECT_EQ(phone->device->prefs().getString("LoggedType"), "Guest");
  const std::string name = phone->gm().nameMy;
  EXPECT_TRUE(std::regex_match(name, kGuestName)) << name;
  EXPECT_NE(phone->read("MenuScene/TopBar/PlayerName").find(name), std::string::npos);
  // The menu groups the digits with a space, unlike the reward on the login button, which reads
  // 5000.
  EXPECT_NE(phone->read("MenuScene/TopBar/CoinsText").find("text=\"5 000\""), std::string::npos);
  const services::UserData data = stored(*phone, id);
  EXPECT_EQ(data.at("TitleFirstLogin"), "1");
  EXPECT_EQ(data.at("LoggedType"), "Guest");
  EXPECT_EQ(data.at("AvatarIndex"), "0");
  // Zero means that no start-up write is still waiting for the backend; the token wait depends on
  // this counter.
  EXPECT_EQ(phone->gm().gameStartUserDataUpdateCounter, 0);

  // The phone's data outlives the power-off, so the second start finds the stored kind of sign-in
  // and the identifier. It goes through the splash to the menu without a tap.
  world.powerOff("ann");
  phone = &world.start("ann");
  EXPECT_TRUE(phone->shown("LoginSplash/SplashCanvas"));
  EXPECT_FALSE(phone->shown(kLogin));
  ASSERT_TRUE(world.reachMenu(*phone));
  EXPECT_EQ(playerId(*phone), id);
  EXPECT_EQ(phone->device->secrets().get("unique_identifier"), identifier);
  EXPECT_EQ(phone->gm().nameMy, name);
}

// An account another game made on the same backend: it has a name and no
// "TitleFirstLogin". Its identifier is in the plain preferences, as an older
// build kept it; the sign-in moves it to the protected store.
TEST_F(SignIn, ExistingAccountWithoutFirstLoginGetsInitialDataAndKeepsItsName) {
  const std::string identifier = "0f8fad5b-d9cb-469f-a165-70867728950e";
  {
    Phone& setup = world.start("setup");
    std::optional<std::string> id;
    // Signing in directly at the backend creates the account without the game's own first-login
    // step, so "TitleFirstLogin" stays unset.
    setup.backend.loginWithCustomId(identifier, [&](const services::SignInResult& r) { id = r.playerId; }, {});
    ASSERT_TRUE(world.runUntil([&] { return id.has_value(); }, 5.0));
    bool written = false;
    setup.backend.updateUserData({{"PlayerName", "Veteran"}, {"coinsLeaderboard", "42"}}, [&] { written = true; }, {});
    ASSERT_TRUE(world.runUntil([&] { return written; }, 5.0));
    world.powerOff("setup");
  }
  {
    // A bare device on bob's data directory writes the old-style preferences before the game runs
    // there. The block closes it again, so the phone started below opens the directory with these
    // values already saved.
    engine::Device::Options options = Phone::options("bob", 1, world.dataDirOf("bob"));
    engine::Device device(options);
    device.prefs().setString("unique_identifier", identifier);
    device.prefs().setString("LoggedType", "Guest");
    device.prefs().save();
  }
  Phone& phone = world.start("bob");
  ASSERT_TRUE(world.reachMenu(phone));
  world.run(2.0);  // the first-login check may land after the menu opened
  EXPECT_EQ(phone.device->secrets().get("unique_identifier"), identifier);
  EXPECT_FALSE(phone.device->prefs().hasKey("unique_identifier"));
  // Reads the file itself, since hasKey() shows only what the device holds in memory; the
  // identifier must be gone from disk as well.
  std::ifstream prefsFile(phone.device->prefs().file());
  std::stringstream prefsText;
  prefsText << prefsFile.rdbuf();
  EXPECT_EQ(prefsText.str().find(identifier), std::string::npos);
  const services::UserData data = stored(phone, playerId(phone));
  EXPECT_EQ(data.at("TitleFirstLogin"), "1");
  EXPECT_EQ(data.at("PlayerName"), "Veteran");
  // The initial data replaces the 42 coins written above, while the name survives.
  EXPECT_EQ(data.at("coinsLeaderboard"), "5000");
  EXPECT_EQ(phone.gm().nameMy, "Veteran");
  EXPECT_TRUE(phone.log().contains("First login for this title. Set initial data"));
}

TEST_F(SignIn, RegistrationSignsInAndASavedPairIgnoresTheInputs) {
  Phone* phone = &world.start("cat");
  registerAccount(*phone, "cat.owner@example.com", "whiskers", "Cat");
  ASSERT_TRUE(world.reachMenu(*phone));
  const std::string id = playerId(*phone);
  EXPECT_EQ(phone->gm().nameMy, "Cat");
  EXPECT_EQ(phone->device->prefs().getString("email_account"), "cat.owner@example.com");
  EXPECT_FALSE(phone->device->prefs().hasKey("password"));
  // The e-mail address may sit in the preferences, but the password goes to the secret store.
  EXPECT_EQ(phone->device->secrets().get("password"), "whiskers");
  const services::UserData data = stored(*phone, id);
  EXPECT_EQ(data.at("PlayerName"), "Cat");
  EXPECT_EQ(data.at("LoggedType"), "EmailAccount");
  EXPECT_EQ(data.at("coinsLeaderboard"), "5000");

  // The login screen again (the kind forgotten), typed inputs that are wrong:
  // the saved pair is what signs in.
  phone->device->prefs().deleteKey("LoggedType");
  world.powerOff("cat");
  phone = &world.start("cat");
  ASSERT_TRUE(phone->tap(at(kLogin, "EmailLoginButton")));
  phone->type(at(kEmailDialog, "EmailInput"), "someone.else@example.com");
  phone->type(at(kEmailDialog, "PasswordInput"), "wrong-password");
  ASSERT_TRUE(phone->tap(at(kEmailDialog, "LoginButton")));
  ASSERT_TRUE(world.reachMenu(*phone));
  // The typed address belongs to no account here, so reaching the same player id shows that the
  // saved pair was used.
  EXPECT_EQ(playerId(*phone), id);
  EXPECT_EQ(phone->gm().nameMy, "Cat");
}

TEST_F(SignIn, WrongPasswordShowsTheInlineMessageAndSavesNothing) {
  Phone& phone = world.start("dan");
  registerAccount(phone, "dan@example.com", "secret-1", "Dan");
  ASSERT_TRUE(world.reachMenu(phone));
  // A second phone has no saved pair, so what is typed there is really what gets sent.
  Phone& other = world.start("eve");
  ASSERT_TRUE(other.tap(at(kLogin, "EmailLoginButton")));
  other.type(at(kEmailDialog, "EmailInput"), "dan@example.com");
  other.type(at(kEmailDialog, "PasswordInput"), "secret-2");
  ASSERT_TRUE(other.tap(at(kEmailDialog, "LoginButton")));
  ASSERT_TRUE(world.runUntil([&] { return other.shown(at(kEmailDialog, "InvalidText")); }, 5.0));
  // A pair saved before the backend accepted it would be used in place of the typed one at the
  // next attempt.
  EXPECT_FALSE(other.device->prefs().hasKey("email_account"));
  EXPECT_FALSE(other.device->secrets().get("password"));
  // The dialog closes clean.
  ASSERT_TRUE(other.tap(at(kEmailDialog, "CloseButton")));
  EXPECT_TRUE(other.shown(kLogin));
  ASSERT_TRUE(other.tap(at(kLogin, "EmailLoginButton")));
  // Opening the dialog again must show neither the old error nor the old address; both would come
  // from the failed attempt.
  EXPECT_FALSE(other.shown(at(kEmailDialog, "InvalidText")));
  EXPECT_NE(other.read(at(kEmailDialog, "EmailInput")).find("text=\"\""), std::string::npos);
}

TEST_F(SignIn, InvalidRegistrationInputIsRefusedBeforeAnythingIsSent) {
  Phone& phone = world.start("fay");
  // Nothing is added to its refused set, so this wrapper only counts and the valid registration at
  // the end still goes through.
  RefusingBackend counting(*phone.device, phone.backend);
  services::ServiceHub::of(*phone.device).backend = &counting;
  const struct {
    const char* email;
    const char* password;
    const char* nickname;
  } cases[] = {{"Fay@example.com", "123456", "Fay"}, {"fay@example.com", "12345", "Fay"}, {"fay@example.com", "123456", ""}};
  // Each case breaks one rule: an upper-case letter in the e-mail, a password of five characters,
  // an empty nickname. Closing the dialog brings back the login screen that the next
  // registerAccount call starts from.
  for (const auto& c : cases) {
    registerAccount(phone, c.email, c.password, c.nickname);
    // Gives a request that was wrongly sent the time to go out and be counted.
    world.run(0.5);
    EXPECT_NE(phone.read(at(kRegisterDialog, "InvalidText")).find("shown text=\"Invalid input specified\""),
              std::string::npos)
        << c.email << " / " << c.password << " / " << c.nickname;
    ASSERT_TRUE(phone.tap(at(kRegisterDialog, "CloseButton")));
  }
  EXPECT_EQ(counting.calls["registerWithEmail"], 0);
  // The accepted side of the limits: six password characters and a nickname of a single letter are
  // enough.
  registerAccount(phone, "fay@example.com", "123456", "F");
  ASSERT_TRUE(world.reachMenu(phone));
  EXPECT_EQ(counting.calls["registerWithEmail"], 1);
}

TEST_F(SignIn, PasswordResetSaysWhetherTheMailWentOut) {
  Phone& phone = world.start("gus");
  // The account has to exist on the server for the first case; the reset is asked for on another
  // phone, which is still at its login screen.
  registerAccount(phone, "gus@example.com", "hunter22", "Gus");
  ASSERT_TRUE(world.reachMenu(phone));
  Phone& other = world.start("hal");
  ASSERT_TRUE(other.tap(at(kLogin, "EmailLoginButton")));
  ASSERT_TRUE(other.tap(at(kEmailDialog, "ForgotPasswordButton")));
  const struct {
    const char* email;
    const char* text;
  } cases[] = {{"gus@example.com", "Email sent to your address. Check your inbox"},
               {"nobody@example.com", "Account with specified email doesn't exist"}};
  for (const auto& c : cases) {
    other.type(at(kResetDialog, "EmailInput"), c.email);
    ASSERT_TRUE(other.tap(at(kResetDialog, "SendButton")));
    // Sending must hide the previous message at once. If the first case's text stayed, the wait
    // below would end immediately on the old answer.
    EXPECT_FALSE(other.shown(at(kResetDialog, "InformationText")));
    ASSERT_TRUE(world.runUntil([&] { return other.shown(at(kResetDialog, "InformationText")); }, 5.0));
    EXPECT_NE(other.read(at(kResetDialog, "InformationText")).find(std::string("text=\"") + c.text + "\""),
              std::string::npos);
  }
  ASSERT_TRUE(other.tap(at(kResetDialog, "CloseButton")));
  EXPECT_FALSE(other.shown(at(kResetDialog, "InformationText")));
  EXPECT_TRUE(other.shown(kLogin));
}

TEST_F(SignIn, SocialSignInMakesASocialAccount) {
  Phone& phone = world.start("ivy");
  phone.social.nextLoginUser = "ivy-social";
  phone.social.profileName = "Ivy Social";
  ASSERT_TRUE(phone.tap(at(kLogin, "FbLoginButton")));
  ASSERT_TRUE(world.reachMenu(phone));
  // Some account data may be written after the menu has opened, so the test waits a little before
  // it reads the record.
  world.run(1.0);
  const services::UserData data = stored(phone, playerId(phone));
  EXPECT_EQ(data.at("coinsLeaderboard"), "20000");
  // The value "fb" stands where a guest has an index such as "0"; the picture address is kept
  // under its own key.
  EXPECT_EQ(data.at("AvatarIndex"), "fb");
  EXPECT_EQ(data.at("PlayerName"), "Ivy Social");
  EXPECT_EQ(data.at("LoggedType"), "Facebook");
  EXPECT_EQ(data.at("FacebookID"), "ivy-social");
  EXPECT_EQ(data.at("PlayerAvatarUrl"), "https://pictures.example/social.png");
  EXPECT_EQ(phone.device->prefs().getString("LoggedType"), "Facebook");
  // In the running game the avatar is one string, the picture address behind the prefix "url:".
  EXPECT_EQ(phone.gm().avatarMy, "url:https://pictures.example/social.png");
  EXPECT_TRUE(phone.log().contains("Social access token received for user ivy-social"));
}

// A returning social player whose record lost its name gets the profile name
// and the social picture written.
TEST_F(SignIn, ExistingSocialAccountWithoutANameGetsTheProfileName) {
  {
    Phone& setup = world.start("setup");
    std::optional<std::string> id;
    // Uses the same token that the phone's scripted network hands out for jo-social, so the later
    // sign-in lands on this account. It is created without a name or any other user data.
    setup.backend.loginWithSocialToken(socialTokenFor("jo-social"),
                                       [&](const services::SignInResult& r) { id = r.playerId; }, {});
    ASSERT_TRUE(world.runUntil([&] { return id.has_value(); }, 5.0));
    world.powerOff("setup");
  }
  Phone& phone = world.start("jo");
  phone.social.nextLoginUser = "jo-social";
  phone.social.profileName = "Jo";
  ASSERT_TRUE(phone.tap(at(kLogin, "FbLoginButton")));
  ASSERT_TRUE(world.reachMenu(phone));
  world.run(1.0);
  const services::UserData data = stored(phone, playerId(phone));
  EXPECT_EQ(data.at("PlayerName"), "Jo");
  EXPECT_EQ(data.at("AvatarIndex"), "fb");
  EXPECT_EQ(data.at("coinsLeaderboard"), "20000");  // initial data: no "TitleFirstLogin" before
}

TEST_F(SignIn, CancelledSocialLoginLeavesTheLoginScreenUsable) {
  Phone& phone = world.start("kim");
  // An empty user makes the scripted network answer the login with a cancellation.
  phone.social.nextLoginUser.clear();
  ASSERT_TRUE(phone.tap(at(kLogin, "FbLoginButton")));
  world.run(0.5);
  EXPECT_TRUE(phone.log().contains("User cancelled login"));
  EXPECT_FALSE(phone.device->prefs().hasKey("LoggedType"));
  // The leading space matters: a disabled button reads "not-tappable", which also contains the
  // word tappable.
  EXPECT_NE(phone.read(at(kLogin, "GuestLoginButton")).find(" tappable"), std::string::npos);
  EXPECT_TRUE(phone.shown(kLogin));
}

TEST_F(SignIn, LinkAddsTheRewardOnce) {
  Phone& phone = world.start("lee");
  ASSERT_TRUE(phone.tap(at(kLogin, "GuestLoginButton")));
  ASSERT_TRUE(world.reachMenu(phone));
  const std::string id = playerId(phone);
  phone.social.nextLoginUser = "lee-social";
  phone.social.profileName = "Lee";
  {
    // The link is started by a direct call and not by a tap, so the test itself makes this phone's
    // device the current one while the call runs.
    engine::DeviceScope current(*phone.device);
    phone.gm().facebookManager->FBLinkAccount();
  }
  ASSERT_TRUE(world.runUntil([&] { return phone.gm().myPlayerData.GetCoins() != 5000; }, 10.0));
  // The wait above ends at the first change of the coins. Running on for five seconds gives a
  // second reward time to show.
  world.run(5.0);
  // The stored total below is 20000, so the reward comes to 15000 on top of the guest's 5000.
  EXPECT_EQ(phone.gm().myPlayerData.GetCoins(), 5000 + config::StaticStrings::CoinsForLinkToFacebook);
  const services::UserData data = stored(phone, id);
  EXPECT_EQ(data.at("coinsLeaderboard"), "20000");
  EXPECT_EQ(data.at("LoggedType"), "Facebook");
  EXPECT_EQ(data.at("FacebookID"), "lee-social");
  EXPECT_EQ(data.at("PlayerName"), "Lee");
  // Linking adds the social account to the guest's own account and does not switch to another one.
  EXPECT_EQ(playerId(phone), id);
  EXPECT_NE(phone.read("MenuScene/TopBar/PlayerName").find("text=\"Lee\""), std::string::npos);
}

// The kind of sign-in is kept only once the backend took the social account:
// a refused link leaves the guest a guest, also at the next start.
TEST_F(SignIn, ARefusedSocialSignInOrLinkKeepsTheStoredKindOfSignIn) {
  Phone& guest = world.start("pia");
  ASSERT_TRUE(guest.tap(at(kLogin, "GuestLoginButton")));
  ASSERT_TRUE(world.reachMenu(guest));
  const std::string id = playerId(guest);
  guest.social.nextLoginUser = "pia-social";
  // The network still reports a successful login, but its token is "forged-pia-social", which the
  // server's provider does not accept. The refusal therefore comes from the backend, not from the
  // social login.
  guest.social.forgedToken = true;
  {
    engine::DeviceScope current(*guest.device);
    guest.gm().facebookManager->FBLinkAccount();
  }
  // No visible event marks the end of a refused link, so the test runs for a fixed time and then
  // checks that nothing changed.
  world.run(3.0);
  EXPECT_EQ(guest.device->prefs().getString("LoggedType"), "Guest");
  EXPECT_EQ(guest.gm().myPlayerData.GetCoins(), 5000);
  world.powerOff("pia");
  Phone& again = world.start("pia");
  // No tap is needed: with "Guest" still stored, the start signs in with the saved identifier.
  ASSERT_TRUE(world.reachMenu(again));
  EXPECT_EQ(playerId(again), id);

  Phone& fresh = world.start("quinn");
  fresh.social.nextLoginUser = "quinn-social";
  fresh.social.forgedToken = true;
  ASSERT_TRUE(fresh.tap(at(kLogin, "FbLoginButton")));
  world.run(3.0);
  // A phone that is not signed in yet has no account to fall back on, so here the refusal brings
  // up the connection-lost dialog.
  EXPECT_TRUE(fresh.shown("ConnectionLostController/Canvas"));
  EXPECT_FALSE(fresh.device->prefs().hasKey("LoggedType"));
}

// Without the picture (or the name) no backend step starts; the splash says
// so and the login screen comes back.
TEST_F(SignIn, AnUnreadableSocialProfileSaysSoAndOffersTheLoginScreen) {
  Phone& phone = world.start("rae");
  phone.social.nextLoginUser = "rae-social";
  phone.social.pictureFails = true;
  ASSERT_TRUE(phone.tap(at(kLogin, "FbLoginButton")));
  // Long enough for the login and picture answers, and still within the time the message stays up.
  world.run(0.5);
  EXPECT_NE(phone.read("LoginSplash/SplashCanvas/LoadingText").find("Your social profile could not be read."),
            std::string::npos);
  // Waits one full message time more, so the message has run out whenever it appeared during the
  // first half second.
  world.run(FacebookManager::kProfileMessageSeconds);
  EXPECT_TRUE(phone.shown(kLogin));
  EXPECT_FALSE(phone.shown("LoginSplash/SplashCanvas"));
  EXPECT_NE(phone.read(at(kLogin, "GuestLoginButton")).find(" tappable"), std::string::npos);
  EXPECT_FALSE(phone.device->prefs().hasKey("LoggedType"));
  // An empty id shows that the phone has not signed in at the backend.
  EXPECT_TRUE(phone.manager()->PlayFabId.empty());
}

TEST_F(SignIn, AServerWithoutSocialSignInLeavesTheSocialButtonDisabledSayingSo) {
  // Taken away before the phone starts, so its first social sign-in already meets a server without
  // a provider.
  world.server().backend().setSocialProvider(nullptr);
  Phone& phone = world.start("sam");
  phone.social.nextLoginUser = "sam-social";
  ASSERT_TRUE(phone.tap(at(kLogin, "FbLoginButton")));
  world.run(3.0);
  EXPECT_TRUE(phone.shown(kLogin));
  // Unlike a refused token, this is not treated as a lost connection: the player stays on the
  // login screen and can still enter as a guest.
  EXPECT_FALSE(phone.shown("ConnectionLostController/Canvas"));
  EXPECT_NE(phone.read(at(kLogin, "FbLoginButton")).find("not-tappable"), std::string::npos);
  EXPECT_NE(phone.read(at(kLogin, "FbLoginButton/Label")).find("Social sign-in is not available"), std::string::npos);
  EXPECT_NE(phone.read(at(kLogin, "GuestLoginButton")).find(" tappable"), std::string::npos);
  EXPECT_FALSE(phone.device->prefs().hasKey("LoggedType"));
}

TEST_F(SignIn, RefusedWritesHoldTheTokenWaitUntilTheBackendAccepts) {
  Phone& phone = world.start("max");
  RefusingBackend gate(*phone.device, phone.backend);
  services::ServiceHub::of(*phone.device).backend = &gate;
  // The sign-in itself is allowed; only the writes that follow it fail, which is what the token
  // wait has to hold out against.
  gate.refused.insert("updateUserData");
  ASSERT_TRUE(phone.tap(at(kLogin, "GuestLoginButton")));
  // The six delays add up to 6.3 s and the next one, if doubled again, would end at 12.7 s. Ten
  // seconds therefore hold the first send and six re-sends of each write.
  world.run(10.0);
  EXPECT_EQ(phone.scene(), "LoginSplash");
  EXPECT_TRUE(phone.shown("LoginSplash/SplashCanvas"));
  // The room token must not be asked for while start-up writes are still open; the counter below
  // shows that they are.
  EXPECT_EQ(gate.calls["getRoomServiceToken"], 0);
  EXPECT_GT(phone.gm().gameStartUserDataUpdateCounter, 0);
  // Two writes (initial data, sign-in values), each re-sent after 0.1, 0.2, 0.4,
  // 0.8, 1.6 and 3.2 s: no flood.
  EXPECT_LE(gate.calls["updateUserData"], 14);
  // Seven sends for each of two writes make 14. The lower bound leaves room for one send fewer per
  // write, and still fails if the re-sending stops early.
  EXPECT_GE(gate.calls["updateUserData"], 12);
  // Nothing is tapped after this: the next re-send gets through, the counter can drop to zero and
  // the sign-in goes on by itself.
  gate.refused.clear();
  ASSERT_TRUE(world.reachMenu(phone));
  // One request in total, so the long wait did not pile up token requests.
  EXPECT_EQ(gate.calls["getRoomServiceToken"], 1);
  EXPECT_EQ(phone.gm().myPlayerData.GetCoins(), 5000);
}

TEST_F(SignIn, RefusedGuestSignInShowsTheConnectionLostDialog) {
  Phone& phone = world.start("ned");
  RefusingBackend gate(*phone.device, phone.backend);
  services::ServiceHub::of(*phone.device).backend = &gate;
  gate.refused.insert("loginWithCustomId");
  ASSERT_TRUE(phone.tap(at(kLogin, "GuestLoginButton")));
  world.run(1.0);
  EXPECT_TRUE(phone.shown("ConnectionLostController/Canvas"));
  // A kind stored in spite of the refusal would make the next start skip the login screen without
  // an account to open.
  EXPECT_FALSE(phone.device->prefs().hasKey("LoggedType"));
  ASSERT_TRUE(phone.tap("ConnectionLostController/Canvas/Panel/QuitButton"));
  EXPECT_TRUE(phone.device->platform().quitRequested());
}

TEST_F(SignIn, LostRoomConnectionReturnsToTheStartSceneAndSignsInAgain) {
  Phone& phone = world.start("ola");
  registerAccount(phone, "ola@example.com", "pa55word", "Ola");
  ASSERT_TRUE(world.reachMenu(phone));
  const std::string id = playerId(phone);
  // Cuts the room connection only; the backend keeps running, so the sign-in that follows can
  // succeed.
  phone.roomsLink.dropConnection("network lost");
  ASSERT_TRUE(world.runUntil([&] { return phone.scene() == "LoginSplash"; }, 5.0));
  // The record must be dropped on the way back, so that the new sign-in loads it afresh and does
  // not build on old values.
  EXPECT_FALSE(phone.gm().myPlayerData.data);
  // No tap here either: the saved e-mail pair signs the player in again.
  ASSERT_TRUE(world.reachMenu(phone));
  EXPECT_EQ(playerId(phone), id);
  EXPECT_EQ(phone.gm().nameMy, "Ola");
  EXPECT_EQ(phone.gm().myPlayerData.GetCoins(), 5000);
  EXPECT_EQ(phone.device->scenes().loadsCompleted(), 4);  // start, menu, start, menu
}

// Every kind of sign-in on its own phone; no log line and no preferences
// file holds a credential or a token.
TEST_F(SignIn, NoSecretReachesTheLogOrThePreferencesFile) {
  // The three phones are started and tapped first and waited for afterwards, so their sign-ins
  // overlap in one process.
  Phone& guest = world.start("guest");
  ASSERT_TRUE(guest.tap(at(kLogin, "GuestLoginButton")));
  Phone& mail = world.start("mail");
  registerAccount(mail, "mail.user@example.com", "correct-horse", "Mail");
  Phone& social = world.start("social");
  social.social.nextLoginUser = "social-user";
  ASSERT_TRUE(social.tap(at(kLogin, "FbLoginButton")));
  ASSERT_TRUE(world.reachMenu(guest));
  ASSERT_TRUE(world.reachMenu(mail));
  ASSERT_TRUE(world.reachMenu(social));
  // The first run on this phone was a registration. After the restart the sign-in takes its
  // password from the secret store, a different path that must not leak it either.
  world.powerOff("mail");
  Phone& again = world.start("mail");  // the e-mail sign-in with the saved pair
  ASSERT_TRUE(world.reachMenu(again));

  // Pairs each phone with its own secrets: the credential it signed in with and the token its
  // manager holds.
  const std::vector<std::pair<Phone*, std::vector<std::string>>> checks = {
      {&guest, {*guest.device->secrets().get("unique_identifier"), guest.manager()->authToken}},
      {&again, {"correct-horse", again.manager()->authToken}},
      {&social, {socialTokenFor("social-user"), social.manager()->authToken}},
  };
  for (const auto& [phone, secrets] : checks) {
    std::ifstream prefsFile(phone->device->prefs().file());
    std::stringstream prefsText;
    prefsText << prefsFile.rdbuf();
    // An empty or unreadable file would let the searches below pass without testing anything.
    ASSERT_FALSE(prefsText.str().empty());
    for (const std::string& secret : secrets) {
      // An empty secret would be found in any text and a very short one could match by chance, so
      // the length is checked first.
      ASSERT_GE(secret.size(), 8u);
      EXPECT_EQ(prefsText.str().find(secret), std::string::npos) << phone->device->name();
      // Goes line by line, so a failure names the phone and the log line that holds the secret.
      for (const std::string& line : phone->log().lines()) {
        EXPECT_EQ(line.find(secret), std::string::npos) << phone->device->name() << ": " << line;
      }
    }
  }
}

}  // namespace
}  // namespace account::test
