#pragma once

// An OAuth 2.0 provider of the tests' own on 127.0.0.1: it approves authorization requests as a
// consenting player's browser would, redeems codes against their PKCE challenge, answers graph
// requests for its tokens, and introspects tokens for the game's server (RFC 7662).

#include <sys/socket.h>

#include <atomic>
#include <ctime>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "services/oauth_pkce.h"
#include "support/loopback_listener.h"

namespace oauth_test {

class TestProvider {
 public:
  static constexpr const char* kClientId = "ludo-test-client";
  static constexpr const char* kServerCredential = "server-credential-1";

  struct Token {
    std::string clientId;
    std::string subject;
    long long expires;
  };

  std::string url(const std::string& path) const { return listener_.url(path); }

  // The player's browser: approves the request behind an authorization address and gives the
  // address it redirects to. `state` replaces the request's state when not empty; `declined`
  // answers as a player who said no.
  std::string approve(const std::string& authorizationUrl, const std::string& state = {}, bool declined = false) {
    const std::string query = authorizationUrl.substr(authorizationUrl.find('?') + 1);
    const std::string redirect = services::queryValue(query, "redirect_uri");
    const std::string returned = state.empty() ? services::queryValue(query, "state") : state;
    if (declined) return redirect + "?error=access_denied&state=" + services::urlEncode(returned);
    std::lock_guard lock(mutex_);
    const std::string code = "code-" + std::to_string(++issued_);
    codes_[code] = {services::queryValue(query, "client_id"), redirect, services::queryValue(query, "code_challenge")};
    return redirect + "?code=" + code + "&state=" + services::urlEncode(returned);
  }

  // A token of the provider's own making, for another client or one that has run out.
  std::string issue(const std::string& clientId, const std::string& subject, long long expires) {
    std::lock_guard lock(mutex_);
    const std::string token = "token-" + std::to_string(++issued_);
    tokens_[token] = {clientId, subject, expires};
    return token;
  }

  // What the provider knows of the player it signs in.
  std::string subject = "social-user-7";
  std::string name = "Ann Example";
  std::string friendsJson = "[]";
  // The recipients of every invitation sent, as the request named them.
  std::vector<std::string> appRequests;
  // How many requests reached the introspection endpoint.
  std::atomic<int> introspections{0};

  // Every authorization code and PKCE verifier a client redeemed, for tests that look for them
  // where they must not be.
  std::vector<std::string> redeemedSecrets() {
    std::lock_guard lock(mutex_);
    return redeemed_;
  }

 private:
  struct Code {
    std::string clientId;
    std::string redirect;
    std::string challenge;
  };

  static std::string answer(int status, const std::string& body) {
    return "HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : " Bad Request") +
           "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
  }

  std::string bearer(const std::string& request) const {
    const auto at = request.find("Authorization: Bearer ");
    if (at == std::string::npos) return {};
    const auto start = at + 22;
    return request.substr(start, request.find("\r\n", start) - start);
  }

  std::string handle(const std::string& request) {
    const std::string line = request.substr(0, request.find("\r\n"));
    const std::string target = line.substr(line.find(' ') + 1, line.rfind(' ') - line.find(' ') - 1);
    const std::string path = target.substr(0, target.find('?'));
    const std::string form = request.substr(request.find("\r\n\r\n") + 4);
    std::lock_guard lock(mutex_);
    if (path == "/token") {
      const auto code = codes_.find(services::queryValue(form, "code"));
      if (code == codes_.end() || code->second.clientId != services::queryValue(form, "client_id") ||
          code->second.redirect != services::queryValue(form, "redirect_uri") ||
          code->second.challenge != services::s256Challenge(services::queryValue(form, "code_verifier"))) {
        return answer(400, R"({"error":"invalid_grant"})");
      }
      const std::string clientId = code->second.clientId;
      redeemed_.push_back(code->first);
      redeemed_.push_back(services::queryValue(form, "code_verifier"));
      codes_.erase(code);
      const std::string token = "token-" + std::to_string(++issued_);
      tokens_[token] = {clientId, subject, static_cast<long long>(std::time(nullptr)) + 3600};
      return answer(200, R"({"access_token":")" + token + R"(","token_type":"Bearer","expires_in":3600})");
    }
    if (path == "/introspect") {
      ++introspections;
      if (bearer(request) != kServerCredential) return answer(401, R"({"error":"invalid_client"})");
      const auto token = tokens_.find(services::queryValue(form, "token"));
      if (token == tokens_.end()) return answer(200, R"({"active":false})");
      return answer(200, R"({"active":true,"client_id":")" + token->second.clientId + R"(","sub":")" +
                             token->second.subject + R"(","exp":)" + std::to_string(token->second.expires) + "}");
    }
    const auto token = tokens_.find(bearer(request));
    if (token == tokens_.end()) return answer(401, R"({"error":"invalid_token","token":")" + bearer(request) + "\"}");
    if (path == "/graph/me" && target.find("fields=id") != std::string::npos)
      return answer(200, R"({"id":")" + token->second.subject + "\"}");
    if (path == "/graph/me" && target.find("fields=name") != std::string::npos)
      return answer(200, R"({"name":")" + name + "\"}");
    if (path == "/graph/me/friends" || path == "/graph/me/invitable_friends")
      return answer(200, R"({"data":)" + friendsJson + "}");
    if (path == "/graph/me/apprequests") {
      appRequests.push_back(services::queryValue(form, "to"));
      return answer(200, R"({"request":"r1"})");
    }
    return answer(400, R"({"error":"unknown path"})");
  }

  // One request per connection, read until its body is whole.
  void serve(int client) {
    std::string request;
    char buffer[4096];
    while (listener_.readable(client)) {
      const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      request.append(buffer, static_cast<std::size_t>(n));
      const auto headersEnd = request.find("\r\n\r\n");
      if (headersEnd == std::string::npos) continue;
      const auto lengthAt = request.find("Content-Length: ");
      const std::size_t length =
          lengthAt == std::string::npos || lengthAt > headersEnd ? 0 : std::stoul(request.substr(lengthAt + 16));
      if (request.size() >= headersEnd + 4 + length) break;
    }
    const std::string reply = handle(request);
    (void)::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
  }

  std::mutex mutex_;
  int issued_ = 0;
  std::map<std::string, Code> codes_;
  std::map<std::string, Token> tokens_;
  std::vector<std::string> redeemed_;
  testing_support::LoopbackListener listener_{[this](int client) { serve(client); }};
};

}  // namespace oauth_test
