// The social network as a desktop app signs in with the tests' own OAuth provider on loopback:
// the browser's round trip with state and PKCE, the redeemed token kept in the protected store
// and, with the code and its verifier, out of the log and the preferences, and every way a
// sign-in fails; graph requests carry the token.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>

#include "engine/desktop_platform.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/secret_store.h"
#include "oauth_test_provider.h"
#include "services/blocking_http.h"
#include "services/oauth_pkce.h"
#include "services/oauth_social_network.h"
#include "support/test_device.h"

namespace services {
namespace {

using oauth_test::TestProvider;

// Plays a whole sign-in without a real browser: the device records the address it was asked to
// open, and a second thread has the provider approve it and fetches the redirect. Meanwhile the
// main thread runs the device's frames until a token or an error arrives. The tests then inspect
// the address, the secret store, the log and the preferences, or the error code. Each one builds
// its own provider and device, so no token carries over between them.
OAuthProvider providerAt(const TestProvider& provider, const std::string& clientId = TestProvider::kClientId) {
  return {provider.url("/authorize"), provider.url("/token"), provider.url("/graph"), clientId};
}

// Runs the device's frames, on the wall clock, until `done` or ten seconds pass.
bool pump(engine::Device& device, const std::function<bool()>& done) {
  // A real deadline, because the answers come over sockets. The condition is tested before the
  // clock, so a result that is already there counts even when time is up.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    device.runFrame(1.0 / 60);
    // Gives the browser and network threads time to work instead of spinning.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// What the device's browser was asked to open last.
std::string openedUrl(engine::Device& device) {
  // The cast to a reference throws std::bad_cast if the device runs on another platform.
  const auto& requests = dynamic_cast<engine::DesktopPlatform&>(device.platform()).requests();
  // Searched from the back, so a second login on the same device finds its own address and not the
  // earlier one.
  for (auto it = requests.rbegin(); it != requests.rend(); ++it)
    if (it->what == "openUrl") return it->detail;
  return {};
}

struct Login {
  std::optional<AccessToken> token;
  std::optional<ServiceError> error;
  bool over() const { return token || error; }
};

// Starts a login and lets `browser` answer the authorization page the device opened.
Login logIn(engine::Device& device, OAuthSocialNetwork& social, const std::function<void(const std::string&)>& browser) {
  // The callbacks write into the local login, which is why the function waits for one of them
  // before it returns.
  Login login;
  social.logInWithReadPermissions(
      {"public_profile", "email"}, [&](const AccessToken& token) { login.token = token; },
      [&](const ServiceError& error) { login.error = error; });
  // Read before any frame runs, so the login must have asked for the browser by the time its call
  // returns.
  const std::string url = openedUrl(device);
  // The fetch blocks, so it needs a thread of its own while this one keeps the frames going. An
  // empty browser lets the thread end at once, as if the player never came back.
  std::thread player([&] { if (browser) browser(url); });
  // EXPECT rather than ASSERT, so that join is reached after a timeout too; destroying a joinable
  // thread ends the process.
  EXPECT_TRUE(pump(device, [&] { return login.over(); }));
  player.join();
  return login;
}

// Only the visit matters: it delivers the query to the address the app gave as its redirect, and
// the response is dropped.
void follow(const std::string& address) {
  HttpExchange get;
  get.url = address;
  exchange(get);
}

TEST(OAuthSignIn, TheBrowsersRoundTripGivesATokenKeptInTheProtectedStoreAndOutOfTheLog) {
  TestProvider provider;
  testing_support::TestDevice device;
  OAuthSocialNetwork social(*device, providerAt(provider));
  EXPECT_FALSE(social.isLoggedIn());
  std::string authorization;
  const Login login = logIn(*device, social, [&](const std::string& url) {
    // Written on the browser thread and read below only after logIn has joined it.
    authorization = url;
    follow(provider.approve(url));
  });
  ASSERT_TRUE(login.token) << (login.error ? login.error->message : "");
  EXPECT_EQ(login.token->userId, "social-user-7");
  EXPECT_EQ(login.token->permissions, (std::vector<std::string>{"public_profile", "email"}));
  EXPECT_TRUE(social.isLoggedIn());

  const std::string query = authorization.substr(authorization.find('?') + 1);
  EXPECT_EQ(authorization.rfind(provider.url("/authorize?"), 0), 0u) << authorization;
  EXPECT_EQ(queryValue(query, "response_type"), "code");
  EXPECT_EQ(queryValue(query, "client_id"), TestProvider::kClientId);
  EXPECT_EQ(queryValue(query, "code_challenge_method"), "S256");
  EXPECT_EQ(queryValue(query, "scope"), "public_profile email");
  // Only the start is compared, since the port that follows is not fixed.
  EXPECT_EQ(queryValue(query, "redirect_uri").rfind("http://127.0.0.1:", 0), 0u);
  EXPECT_GE(queryValue(query, "state").size(), 20u);
  // S256 sends a SHA-256 digest in base64url without padding: 32 bytes are 256 bits, and at 6 bits
  // a character that makes 43.
  EXPECT_EQ(queryValue(query, "code_challenge").size(), 43u);

  EXPECT_EQ(device->secrets().get(OAuthSocialNetwork::kTokenKey), login.token->tokenString);
  // The provider records a code and a verifier at each redemption, so two entries mean that
  // exactly one took place.
  std::vector<std::string> secrets = provider.redeemedSecrets();
  ASSERT_EQ(secrets.size(), 2u) << "one code and its verifier";
  secrets.push_back(login.token->tokenString);
  std::ifstream prefsFile(device->prefs().file());
  const std::string prefs{std::istreambuf_iterator<char>(prefsFile), std::istreambuf_iterator<char>()};
  for (const std::string& secret : secrets) {
    EXPECT_EQ(prefs.find(secret), std::string::npos) << secret << " in the preferences";
    for (const std::string& line : device->log().lines())
      EXPECT_EQ(line.find(secret), std::string::npos) << line;
  }

  // The next start signs in again with the kept token, without the browser.
  OAuthSocialNetwork again(*device, providerAt(provider));
  // No frame has run since this object was built, so the kept token must be there at once. The
  // user id has to return as well, though the entry under kTokenKey is just the token string.
  ASSERT_TRUE(again.accessToken());
  EXPECT_EQ(again.accessToken()->tokenString, login.token->tokenString);
  EXPECT_EQ(again.accessToken()->userId, "social-user-7");
}

struct Failure {
  const char* what;
  std::function<void(TestProvider&, const std::string& url)> browser;
  const char* code;
};

TEST(OAuthSignIn, AForeignStateAWrongVerifierADeclineOrNoReturnSignsNobodyIn) {
  // A forged state must be caught by the app itself, while the foreign challenge is refused by the
  // provider. A decline and a silent browser both end as CANCELLED.
  const Failure cases[] = {
      {"another request's state", [](TestProvider& p, const std::string& url) { follow(p.approve(url, "forged")); },
       "STATE_MISMATCH"},
      {"a code shown another challenge",
       [](TestProvider& p, const std::string& url) {
         // Keeps the address up to and including "code_challenge=", which is 15 characters long,
         // and puts another challenge behind it. The provider stores that one, so the app's real
         // verifier no longer hashes to it and the token endpoint answers 400. Whatever followed
         // the challenge is cut off, so the state and redirect address must stand before it.
         const std::string other = url.substr(0, url.find("code_challenge=") + 15) +
                                   s256Challenge("another verifier of forty-three characters..") +
                                   "&code_challenge_method=S256";
         follow(p.approve(other));
       },
       "TOKEN_REFUSED"},
      {"the player declined", [](TestProvider& p, const std::string& url) { follow(p.approve(url, {}, true)); },
       "CANCELLED"},
      {"no return from the browser", nullptr, "CANCELLED"},
  };
  for (const Failure& c : cases) {
    SCOPED_TRACE(c.what);
    TestProvider provider;
    testing_support::TestDevice device;
    OAuthSocialNetwork::Options quick;
    // Short enough for the silent browser's login to give up well inside pump's ten seconds.
    quick.loginSeconds = 0.5;
    OAuthSocialNetwork social(*device, providerAt(provider), quick);
    // An empty browser is passed on as empty; wrapped in the lambda it would look callable and
    // throw when called.
    const Login login = logIn(*device, social, c.browser ? [&](const std::string& url) { c.browser(provider, url); }
                                                         : std::function<void(const std::string&)>());
    ASSERT_TRUE(login.error);
    EXPECT_EQ(login.error->code, c.code);
    EXPECT_FALSE(social.isLoggedIn());
    // A failed login must leave nothing behind that a later start could pick up.
    EXPECT_FALSE(device->secrets().get(OAuthSocialNetwork::kTokenKey));
  }
}

TEST(OAuthGraph, RequestsCarryTheTokenAndAnErrorTellsTheStatusNotTheProvidersText) {
  TestProvider provider;
  testing_support::TestDevice device;
  OAuthSocialNetwork social(*device, providerAt(provider));
  ASSERT_TRUE(logIn(*device, social, [&](const std::string& url) { follow(provider.approve(url)); }).token);

  std::optional<GraphResult> name;
  // Written without a leading slash here and with one further down; both forms must reach the same
  // graph path.
  social.graphRequest("me?fields=name", [&](const GraphResult& r) { name = r; }, {});
  ASSERT_TRUE(pump(*device, [&] { return name.has_value(); }));
  EXPECT_EQ(name->rawResult, R"({"name":"Ann Example"})");

  // A token the provider no longer knows: its answer echoes the token, the error must not.
  device->secrets().set(OAuthSocialNetwork::kTokenKey, "token-unknown");
  // Built after the planted token is stored, so that is the one it picks up and sends.
  OAuthSocialNetwork stale(*device, providerAt(provider));
  std::optional<ServiceError> error;
  stale.graphRequest("/me?fields=name", {}, [&](const ServiceError& e) { error = e; });
  ASSERT_TRUE(pump(*device, [&] { return error.has_value(); }));
  EXPECT_EQ(error->code, "GRAPH_ERROR");
  // The whole message is compared, so any part of the provider's body in it would fail, including
  // the echoed token.
  EXPECT_EQ(error->message, "the social network answered HTTP 401");
}

}  // namespace
}  // namespace services
