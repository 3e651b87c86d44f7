/*
 * Turns an access token into a user id or a list of friends' ids with one blocking HTTP request
 * per call. ask() performs the request and hands back the body of a 200 answer; the public methods
 * then pick values out of its JSON. A failure here yields nothing and puts a reason in why, in the
 * words of this code or of libcurl and not of the provider. readAnswer() does no network work,
 * since the answer and the time are passed in.
 */
#include "server/net/introspection_social_provider.h"

#include <curl/curl.h>

#include <boost/json.hpp>
#include <ctime>
#include <memory>

namespace server {
namespace json = boost::json;
namespace {

constexpr std::size_t kMaxAnswerBytes = 64 * 1024;

struct Sink {
  std::string body;
  bool tooLarge = false;
};

// libcurl calls this for each piece of the body and takes a count other than the one it offered as
// an error, so returning 0 ends the transfer. With 60000 bytes held, a piece of 10000 would pass
// 65536 and is refused whole.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* user) {
  auto& sink = *static_cast<Sink*>(user);
  if (sink.body.size() + size * count > kMaxAnswerBytes) {
    sink.tooLarge = true;
    return 0;
  }
  sink.body.append(data, size * count);
  return size * count;
}

// Percent-encodes every byte outside the unreserved set, so a token cannot break up the form: '+'
// is 0x2B, which gives 2 and 11, hence "%2B". The loop uses unsigned char to keep the table index
// from going negative.
std::string formEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

void say(std::string* why, std::string text) {
  if (why != nullptr) *why = std::move(text);
}

// One request to the provider, with a bearer token and, when not empty, a form body; the body
// of a 200 answer, or nothing with the reason (never the answer's text, which may echo tokens).
std::optional<std::string> ask(const std::string& url, const std::string& bearer, const std::string& form,
                               long timeoutMs, std::string* why) {
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) {
    say(why, "no HTTP client for the social provider");
    return std::nullopt;
  }
  const std::string authorization = "Authorization: Bearer " + bearer;
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(
      curl_slist_append(nullptr, authorization.c_str()), curl_slist_free_all);
  Sink sink;
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  // Without this, libcurl may use signals for timeouts, which does not suit a process with several
  // threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, timeoutMs);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  if (!form.empty()) {
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    // libcurl keeps the pointer and makes no copy; the form must outlive curl_easy_perform(), as
    // the header list must.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, form.c_str());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, static_cast<long>(form.size()));
  }
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
  const CURLcode code = curl_easy_perform(c);
  // Stays 0 when no response came. Redirects are not followed, so a 3xx answer is a failure too.
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  if (code != CURLE_OK || status != 200) {
    say(why, code != CURLE_OK ? std::string("the social provider did not answer: ") + curl_easy_strerror(code)
                              : "the social provider answered HTTP " + std::to_string(status));
    return std::nullopt;
  }
  return std::move(sink.body);
}

}  // namespace

IntrospectionSocialProvider::IntrospectionSocialProvider(Settings settings) : settings_(std::move(settings)) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
}

std::optional<std::string> IntrospectionSocialProvider::userIdForToken(std::string_view accessToken,
                                                                       std::string* why) {
  const std::string form = "token=" + formEncode(accessToken) + "&token_type_hint=access_token";
  const auto body = ask(settings_.introspectionUrl, settings_.credential, form, settings_.timeoutMs, why);
  if (!body) return std::nullopt;
  return readAnswer(*body, settings_.clientId, static_cast<long long>(std::time(nullptr)), why);
}

std::optional<std::vector<std::string>> IntrospectionSocialProvider::friendsOf(std::string_view accessToken,
                                                                               std::string* why) {
  if (settings_.graphUrl.empty()) return SocialProvider::friendsOf(accessToken, why);
  std::string url = settings_.graphUrl;
  if (url.back() == '/') url.pop_back();
  // The empty form makes this a GET, and the bearer is the player's token, not the server's
  // credential.
  const auto body = ask(url + "/me/friends", std::string(accessToken), {}, settings_.timeoutMs, why);
  if (!body) return std::nullopt;
  boost::system::error_code ec;
  const json::value value = json::parse(*body, ec);
  // answer and data point into value, which must stay alive for the loop below.
  const json::object* answer = !ec ? value.if_object() : nullptr;
  const json::value* data = answer != nullptr ? answer->if_contains("data") : nullptr;
  if (data == nullptr || !data->is_array()) {
    say(why, "the social provider's friends list has no \"data\" list");
    return std::nullopt;
  }
  std::vector<std::string> ids;
  for (const json::value& entry : data->as_array()) {
    const json::object* object = entry.if_object();
    const json::value* id = object != nullptr ? object->if_contains("id") : nullptr;
    // An entry without a usable id is skipped and does not fail the call; an empty list is a valid
    // result, distinct from nothing.
    if (id != nullptr && id->is_string() && !id->as_string().empty()) ids.emplace_back(id->as_string());
  }
  return ids;
}

std::optional<std::string> IntrospectionSocialProvider::readAnswer(const std::string& body, std::string_view clientId,
                                                                   long long now, std::string* why) {
  boost::system::error_code ec;
  const json::value value = json::parse(body, ec);
  const json::object* answer = !ec ? value.if_object() : nullptr;
  if (answer == nullptr) {
    say(why, "the social provider's answer is no JSON object");
    return std::nullopt;
  }
  const json::value* active = answer->if_contains("active");
  // A missing or non-boolean field counts as inactive.
  if (active == nullptr || !active->is_bool() || !active->as_bool()) {
    say(why, "the token is not active");
    return std::nullopt;
  }
  const json::value* client = answer->if_contains("client_id");
  if (client == nullptr || !client->is_string() || client->as_string() != clientId) {
    say(why, "the token was issued to another client");
    return std::nullopt;
  }
  // The expiry may be absent, but when present it must be a whole number later than now: at now =
  // 1000, 1000 is refused and 1001 passes.
  if (const json::value* exp = answer->if_contains("exp"); exp != nullptr && (!exp->is_int64() || exp->as_int64() <= now)) {
    say(why, "the token has expired");
    return std::nullopt;
  }
  const json::value* subject = answer->if_contains("sub");
  if (subject == nullptr || !subject->is_string() || subject->as_string().empty()) {
    say(why, "the token names no user");
    return std::nullopt;
  }
  return std::string(subject->as_string());
}

}  // namespace server
