#pragma once

#include <boost/json.hpp>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "protocol/error_code.h"
#include "server/backend/backend_core.h"
#include "server/backend/social_provider.h"
#include "server/storage/sqlite_storage.h"
#include "support/scratch_dir.h"

namespace server_test {

using testing_support::ScratchDir;

// Social tokens known to the test: token text -> social user id.
class TableSocialProvider : public server::SocialProvider {
 public:
  explicit TableSocialProvider(std::map<std::string, std::string> users) : users_(std::move(users)) {}

  std::optional<std::string> userIdForToken(std::string_view accessToken, std::string* why) override {
    auto found = users_.find(std::string(accessToken));
    if (found != users_.end()) return found->second;
    *why = "unknown token";
    return std::nullopt;
  }

 private:
  std::map<std::string, std::string> users_;
};

inline constexpr std::string_view kSecret = "test-secret-for-room-tokens";
inline constexpr std::int64_t kStartTime = 1'700'000'000;

// A signed-in player: account id and session ticket.
struct Player {
  std::string id;
  std::string ticket;
};

// A backend reply with its code as the wire names it ("NOT_SIGNED_IN"), as docs/protocol-backend.md
// lists them.
struct Answer {
  bool ok = true;
  boost::json::object body;
  std::string code;  // empty on success
  std::string message;
};

inline Answer onTheWire(server::BackendReply reply) {
  return {reply.ok, std::move(reply.body), reply.ok ? "" : std::string(protocol::errorCodeName(reply.code)),
          std::move(reply.message)};
}

// A backend over a real SQLite file in a scratch folder, on a clock the test moves.
class BackendHarness {
 public:
  explicit BackendHarness(std::size_t maxValueBytes = 10000) {
    storage_ = std::make_unique<server::SqliteStorage>(dir_.path());
    server::BackendCore::Options options;
    options.dataDir = dir_.path();
    options.tokenSecret = std::string(kSecret);
    options.tokenLifetimeSeconds = 3600;
    options.maxValueBytes = maxValueBytes;
    backend_ = std::make_unique<server::BackendCore>(*storage_, options, [this] { return now_; });
    backend_->setSocialProvider(std::make_unique<TableSocialProvider>(std::map<std::string, std::string>{
        {"token-ann", "social-ann"}, {"token-ann-2", "social-ann"}, {"token-bob", "social-bob"}}));
  }

  Answer call(std::string_view op, const boost::json::object& body, std::string_view session = {}) {
    return onTheWire(backend_->call(op, body, session));
  }
  Answer call(std::string_view op, const boost::json::object& body, const Player& player) {
    return onTheWire(backend_->call(op, body, player.ticket));
  }

  // Signs in with a custom id and fails the test if that does not work.
  Player guest(std::string_view customId) {
    auto reply = call("LoginWithCustomID", {{"customId", customId}});
    if (!reply.ok) throw std::runtime_error("guest sign-in failed: " + reply.message);
    return {std::string(reply.body.at("playerId").as_string()),
            std::string(reply.body.at("sessionTicket").as_string())};
  }

  void advance(std::int64_t seconds) { now_ += seconds; }
  std::int64_t now() const { return now_; }
  server::BackendCore& backend() { return *backend_; }
  server::SqliteStorage& storage() { return *storage_; }
  const std::filesystem::path& dataDir() const { return dir_.path(); }

 private:
  ScratchDir dir_;
  std::int64_t now_ = kStartTime;
  std::unique_ptr<server::SqliteStorage> storage_;
  std::unique_ptr<server::BackendCore> backend_;
};

inline std::string text(const boost::json::value& value) { return std::string(value.as_string()); }

}  // namespace server_test
