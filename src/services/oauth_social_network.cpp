/*
 * Signs a player in through the system browser and sends requests to the provider's graph address.
 * A login opens a loopback listener, sends the browser to the provider, and leaves a worker thread
 * to take the redirect, check its state and trade the code for a token, which finishLogin then
 * stores. Blocking work goes through background(), whose worker returns a closure that is posted
 * back to the device. Only the calling side and those closures touch token_ and loginPending_, so
 * workers are given copies of what they need from them.
 */
#include "services/oauth_social_network.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/json.hpp>
#include <chrono>

#include "engine/device.h"
#include "engine/log.h"
#include "engine/platform.h"
#include "engine/secret_store.h"
#include "services/blocking_http.h"
#include "services/oauth_pkce.h"

namespace services {
namespace json = boost::json;
namespace {

// The size is tested before each read of up to 1024 bytes, so a request can end a little above
// this, at 9215 bytes at most.
constexpr std::size_t kMaxRedirectRequestBytes = 8192;

// Closes the descriptor on every way out of the scope. It must not be copied, or both copies would
// close the same descriptor.
struct Socket {
  int fd = -1;
  ~Socket() {
    if (fd >= 0) ::close(fd);
  }
};

// A listener on 127.0.0.1 with a port of the system's choosing; -1 when none can be had.
int loopbackListener(unsigned short& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The zeroed address leaves sin_port at 0, which asks the system for a free port; getsockname
  // then reads back the one it chose.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd, 4) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (fd >= 0) ::close(fd);
    return -1;
  }
  port = ntohs(address.sin_port);
  return fd;
}

// Polls in slices of 50 ms so that stopping or the deadline is noticed even when nothing arrives.
// True can also mean a hang-up or an error on the descriptor, which the next call on it reports.
bool readable(int fd, const std::atomic<bool>& stopping, std::chrono::steady_clock::time_point until) {
  pollfd entry{fd, POLLIN, 0};
  while (!stopping && std::chrono::steady_clock::now() < until) {
    if (::poll(&entry, 1, 50) > 0) return true;
  }
  return false;
}

// The target of the first request line ("/callback?code=..."), answered with a short page.
std::optional<std::string> takeRedirect(int listener, const std::atomic<bool>& stopping,
                                        std::chrono::steady_clock::time_point until) {
  // An empty optional means no connection was taken; an empty string means one came without a
  // complete GET line. runLogin reports the first as cancelled and the second, which holds no
  // state, as STATE_MISMATCH.
  if (!readable(listener, stopping, until)) return std::nullopt;
  Socket client{::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC)};
  if (client.fd < 0) return std::nullopt;
  std::string request;
  char buffer[1024];
  // One recv may bring only part of the line, so reading goes on until the first CRLF, the cap,
  // the deadline or the end of the stream.
  while (request.find("\r\n") == std::string::npos && request.size() < kMaxRedirectRequestBytes &&
         readable(client.fd, stopping, until)) {
    const ssize_t n = ::recv(client.fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    request.append(buffer, static_cast<std::size_t>(n));
  }
  // The page goes out before the state is checked, so it promises nothing about the outcome.
  // MSG_NOSIGNAL below keeps a browser that has hung up from ending the game with SIGPIPE.
  const std::string page = "You can close this page and return to the game.";
  const std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                             std::to_string(page.size()) + "\r\nConnection: close\r\n\r\n" + page;
  (void)::send(client.fd, answer.data(), answer.size(), MSG_NOSIGNAL);
  const auto lineEnd = request.find("\r\n");
  if (lineEnd == std::string::npos || request.rfind("GET ", 0) != 0) return std::string();
  // "GET /callback?code=a HTTP/1.1" loses its first four characters, then everything from the next
  // space on, leaving "/callback?code=a".
  const std::string line = request.substr(4, lineEnd - 4);
  return line.substr(0, line.find(' '));
}

// Bad JSON is reported through ec, so an HTML error page or an empty body gives an empty optional,
// as does valid JSON that is not an object.
std::optional<json::object> jsonObject(const std::string& text) {
  boost::system::error_code ec;
  json::value value = json::parse(text, ec);
  if (ec || !value.is_object()) return std::nullopt;
  return value.as_object();
}

// Integers are accepted too, so an id sent as 42 reads as "42". Any other type gives an empty
// string, the same as a missing key.
std::string textAt(const json::object& object, const char* key) {
  const json::value* value = object.if_contains(key);
  if (value == nullptr) return {};
  if (value->is_string()) return std::string(value->as_string());
  if (value->is_int64()) return std::to_string(value->as_int64());
  return {};
}

ServiceError failure(const char* code, std::string message) { return {code, std::move(message)}; }

}  // namespace

// Without a token the login failed and error says why; finishLogin decides by the token alone.
struct OAuthSocialNetwork::LoginResult {
  std::optional<AccessToken> token;
  ServiceError error;
};

OAuthSocialNetwork::OAuthSocialNetwork(engine::Device& device, OAuthProvider provider)
    : OAuthSocialNetwork(device, std::move(provider), Options{}) {}

// A token kept from an earlier run signs the player in again without the browser.
OAuthSocialNetwork::OAuthSocialNetwork(engine::Device& device, OAuthProvider provider, Options options)
    : device_(device), provider_(std::move(provider)), options_(options) {
  // The token is not checked with the provider here, so isLoggedIn() tells only that one is held.
  // Its permissions stay empty because only the token and the user id are stored.
  const auto token = device_.secrets().get(kTokenKey);
  if (!token || token->empty()) return;
  device_.log().registerSecret(*token);
  token_ = AccessToken{device_.secrets().get(kUserKey).value_or(""), *token, {}};
}

OAuthSocialNetwork::~OAuthSocialNetwork() {
  // The flag is set before joining, or a login waiting for its redirect would hold this up until
  // its deadline. Joining under the lock cannot deadlock, because no worker takes threadsMutex_.
  // alive_ goes after this body, so closures that run later find it expired.
  stopping_ = true;
  std::lock_guard lock(threadsMutex_);
  for (std::thread& thread : threads_) thread.join();
}

// Nothing has to be connected, so this succeeds at once, but ok is posted so that it does not run
// inside the caller's own call. onGameShown and err are not used.
void OAuthSocialNetwork::init(std::function<void(bool)> /*onGameShown*/, DoneCallback ok, ErrorCallback /*err*/) {
  initialized_ = true;
  std::weak_ptr<bool> alive = alive_;
  device_.post([alive, ok] {
    if (!alive.expired() && ok) ok();
  });
}

void OAuthSocialNetwork::background(std::function<std::function<void()>()> work) {
  std::weak_ptr<bool> alive = alive_;
  std::lock_guard lock(threadsMutex_);
  // The worker may use this because the destructor joins it. The closure it returns may run after
  // the destructor, so it is guarded by alive; that check takes no lock and needs the object to be
  // destroyed on the thread that runs posted closures.
  threads_.emplace_back([this, alive, work = std::move(work)] {
    std::function<void()> done = work();
    device_.post([alive, done = std::move(done)] {
      if (!alive.expired() && done) done();
    });
  });
}

void OAuthSocialNetwork::logInWithReadPermissions(const std::vector<std::string>& permissions,
                                                  ResultCallback<AccessToken> ok, ErrorCallback err) {
  const auto refuse = [this, err](ServiceError error) {
    std::weak_ptr<bool> alive = alive_;
    device_.post([alive, err, error] {
      if (!alive.expired() && err) err(error);
    });
  };
  if (loginPending_) return refuse(failure("LOGIN_PENDING", "a sign-in is already waiting for the browser"));
  unsigned short port = 0;
  // The listener comes before the browser: its port is part of the redirect address, and it must
  // be listening when the browser returns.
  const int listener = loopbackListener(port);
  if (listener < 0) return refuse(failure("NO_REDIRECT_LISTENER", "no local port for the sign-in's return"));
  const PkceRequest pkce = PkceRequest::fresh();
  const std::string redirect = "http://127.0.0.1:" + std::to_string(port) + "/callback";
  std::string scope;
  // Scopes are joined by spaces, which urlEncode escapes: "a" and "b" are sent as "a%20b".
  for (const std::string& permission : permissions) scope += (scope.empty() ? "" : " ") + permission;
  // An address that already has a query is continued with '&'. The state and challenge need no
  // escaping, since base64url uses only unreserved characters.
  const std::string url = provider_.authorizationUrl +
                          (provider_.authorizationUrl.find('?') == std::string::npos ? "?" : "&") +
                          "response_type=code&client_id=" + urlEncode(provider_.clientId) +
                          "&redirect_uri=" + urlEncode(redirect) + "&scope=" + urlEncode(scope) +
                          "&state=" + pkce.state + "&code_challenge=" + pkce.challenge +
                          "&code_challenge_method=S256";
  if (!device_.platform().openUrl(url)) {
    ::close(listener);
    return refuse(failure("NO_BROWSER", "the browser could not be opened for the sign-in"));
  }
  // Set only once the browser has opened, so a failed start does not block the next attempt. From
  // here the worker closes the listener.
  loginPending_ = true;
  background([this, listener, redirect, pkce, permissions, ok, err] {
    LoginResult result = runLogin(listener, redirect, pkce.state, pkce.verifier, permissions);
    ::close(listener);
    return std::function<void()>([this, result = std::move(result), ok, err] { finishLogin(result, ok, err); });
  });
}

// Runs on a thread of its own: waits for the redirect, then redeems the code.
OAuthSocialNetwork::LoginResult OAuthSocialNetwork::runLogin(int listener, const std::string& redirect,
                                                             const std::string& state, const std::string& verifier,
                                                             const std::vector<std::string>& permissions) {
  LoginResult result;
  // One deadline covers both the wait for the browser and the reading of its request: 180 seconds
  // become 180000 ms. The HTTP requests that follow have their own timeout.
  const auto until = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(static_cast<long long>(options_.loginSeconds * 1000));
  const auto target = takeRedirect(listener, stopping_, until);
  if (!target) {
    result.error = failure(errc::Cancelled, "no sign-in came back from the browser");
    return result;
  }
  const auto question = target->find('?');
  const std::string query = question == std::string::npos ? "" : target->substr(question + 1);
  // Checked before the code is looked at, so a code that came with another state is not redeemed.
  // A missing state reads as empty and fails too.
  if (queryValue(query, "state") != state) {
    result.error = failure("STATE_MISMATCH", "the sign-in's return was not for this request");
    return result;
  }
  const std::string code = queryValue(query, "code");
  if (code.empty()) {
    // Only access_denied counts as cancelled. Any other error, or a query with neither code nor
    // error, is SIGN_IN_REFUSED.
    const std::string why = queryValue(query, "error");
    result.error = why == "access_denied" ? failure(errc::Cancelled, "the sign-in was declined")
                                          : failure("SIGN_IN_REFUSED", "the provider refused the sign-in");
    return result;
  }
  HttpExchange redeem;
  redeem.method = "POST";
  redeem.url = provider_.tokenUrl;
  // OAuth requires the same redirect_uri here as in the browser's request. queryValue decoded the
  // code, so it is escaped again. The verifier is first sent here, and the provider hashes it to
  // compare with the challenge.
  redeem.form = "grant_type=authorization_code&code=" + urlEncode(code) + "&redirect_uri=" + urlEncode(redirect) +
                "&client_id=" + urlEncode(provider_.clientId) + "&code_verifier=" + urlEncode(verifier);
  redeem.timeoutMs = options_.requestTimeoutMs;
  redeem.maxBytes = options_.maxAnswerBytes;
  const HttpAnswer answer = exchange(redeem);
  const auto body = jsonObject(answer.body);
  const std::string token = body ? textAt(*body, "access_token") : std::string();
  // A 200 without a readable access_token fails as well, so no login succeeds with an empty token.
  if (answer.status != 200 || token.empty()) {
    result.error = failure("TOKEN_REFUSED", answer.status == 0 ? "the provider did not answer: " + answer.error
                                                               : "the provider refused the code (HTTP " +
                                                                     std::to_string(answer.status) + ")");
    return result;
  }
  // The user id is optional: if this request fails or its answer has no id, the login still
  // succeeds with an empty one.
  HttpExchange me;
  me.url = graphUrl("me?fields=id");
  me.headers = {"Authorization: Bearer " + token};
  me.timeoutMs = options_.requestTimeoutMs;
  me.maxBytes = options_.maxAnswerBytes;
  const HttpAnswer profile = exchange(me);
  const auto profileBody = jsonObject(profile.body);
  result.token = AccessToken{profileBody ? textAt(*profileBody, "id") : std::string(), token, permissions};
  return result;
}

void OAuthSocialNetwork::finishLogin(LoginResult result, const ResultCallback<AccessToken>& ok,
                                     const ErrorCallback& err) {
  // Cleared before the callbacks, so that ok or err may start another login. A failed login leaves
  // an earlier token_ in place.
  loginPending_ = false;
  if (!result.token) {
    device_.log().warn("Social sign-in failed: " + result.error.message);
    if (err) err(result.error);
    return;
  }
  // The token becomes a log secret before it is stored or handed on, and token_ is set before ok
  // runs, so the callback can already make graph requests.
  device_.log().registerSecret(result.token->tokenString);
  device_.secrets().set(kTokenKey, result.token->tokenString);
  device_.secrets().set(kUserKey, result.token->userId);
  token_ = result.token;
  if (ok) ok(*token_);
}

std::string OAuthSocialNetwork::graphUrl(const std::string& path) const {
  // Drops one slash from each side of the joint: "host/v1/" and "/me" give "host/v1/me".
  std::string base = provider_.graphUrl;
  if (!base.empty() && base.back() == '/') base.pop_back();
  return base + "/" + (path.rfind('/', 0) == 0 ? path.substr(1) : path);
}

// Graph errors carry the provider's raw text, which may hold the token: only the status is told.
void OAuthSocialNetwork::graphRequest(const std::string& path, ResultCallback<GraphResult> ok, ErrorCallback err) {
  if (!token_) {
    std::weak_ptr<bool> alive = alive_;
    device_.post([alive, err] {
      if (!alive.expired() && err) err(failure(errc::NotConnected, "not signed in to the social network"));
    });
    return;
  }
  // The token is copied into the request here, so the worker does not read token_, which a
  // finishing login could replace meanwhile.
  HttpExchange request;
  request.url = graphUrl(path);
  request.headers = {"Authorization: Bearer " + token_->tokenString};
  request.timeoutMs = options_.requestTimeoutMs;
  request.maxBytes = options_.maxAnswerBytes;
  background([request, ok, err] {
    const HttpAnswer answer = exchange(request);
    return std::function<void()>([answer, ok, err] {
      if (answer.status == 200) {
        if (ok) ok(GraphResult{answer.body, {}});
      } else if (err) {
        err(failure("GRAPH_ERROR", answer.status == 0 ? "the social network did not answer"
                                                      : "the social network answered HTTP " +
                                                            std::to_string(answer.status)));
      }
    });
  });
}

void OAuthSocialNetwork::appRequest(const std::string& message, const std::vector<std::string>& recipients,
                                    ResultCallback<AppRequestResult> ok, ErrorCallback err) {
  std::string to;
  // Ids are joined by commas and the list is then escaped: "1" and "2" are sent as "1%2C2".
  for (const std::string& id : recipients) to += (to.empty() ? "" : ",") + id;
  HttpExchange request;
  request.method = "POST";
  request.url = graphUrl("me/apprequests");
  request.headers = {"Authorization: Bearer " + (token_ ? token_->tokenString : std::string())};
  request.form = "message=" + urlEncode(message) + "&to=" + urlEncode(to);
  request.timeoutMs = options_.requestTimeoutMs;
  request.maxBytes = options_.maxAnswerBytes;
  background([request, ok, err] {
    const HttpAnswer answer = exchange(request);
    // Holds no pointer to the network object; background() drops it when that object is gone. On
    // success the body is passed on unparsed.
    return std::function<void()>([answer, ok, err] {
      if (answer.status == 200) {
        if (ok) ok(AppRequestResult{false, answer.body});
      } else if (err) {
        err(failure("GRAPH_ERROR", "the invitation was not sent (HTTP " + std::to_string(answer.status) + ")"));
      }
    });
  });
}

void OAuthSocialNetwork::shareLink(const std::string& url, const std::string& title, const std::string& description,
                                   ResultCallback<ShareLinkResult> ok, ErrorCallback err) {
  HttpExchange request;
  request.method = "POST";
  request.url = graphUrl("me/feed");
  request.headers = {"Authorization: Bearer " + (token_ ? token_->tokenString : std::string())};
  request.form = "link=" + urlEncode(url) + "&name=" + urlEncode(title) + "&description=" + urlEncode(description);
  request.timeoutMs = options_.requestTimeoutMs;
  request.maxBytes = options_.maxAnswerBytes;
  background([request, ok, err] {
    const HttpAnswer answer = exchange(request);
    return std::function<void()>([answer, ok, err] {
      // A 200 whose body has no readable id still counts as shared, with an empty id.
      const auto body = jsonObject(answer.body);
      if (answer.status == 200) {
        if (ok) ok(ShareLinkResult{false, body ? textAt(*body, "id") : std::string()});
      } else if (err) {
        err(failure("GRAPH_ERROR", "the link was not shared (HTTP " + std::to_string(answer.status) + ")"));
      }
    });
  });
}

}  // namespace services
