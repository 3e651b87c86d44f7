#include "server/backend/player_data_handlers.h"

#include <algorithm>
#include <charconv>

#include "server/backend/request_fields.h"
#include "server/storage/storage.h"

namespace server {

namespace json = boost::json;

namespace {

using protocol::ErrorCode;

}  // namespace

std::optional<std::int64_t> parseDecimal(std::string_view text) {
  const std::string_view digits = text.starts_with('-') ? text.substr(1) : text;
  if (digits.empty() ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

BackendReply getUserData(BackendContext& context, const BackendRequest& request) {
  const std::string target = requestedPlayer(request);
  if (!context.storage.findAccount(target)) return replyUnknownPlayer(target);
  json::object data;
  for (auto& [key, value] : context.storage.readUserData(target, textListField(request.body, "keys"))) {
    data[key] = value;
  }
  return replyOk({{"playerId", target}, {"data", std::move(data)}});
}

// Writes the values and, when the coins value is among them, the coins statistic with it in
// the same transaction, so the leaderboard never disagrees with the stored coins.
BackendReply updateUserData(BackendContext& context, const BackendRequest& request) {
  PlayerDataWrite write{request.callerId, {}, {}};
  for (const auto& entry : request.body.at("data").get_object()) {
    write.values.emplace(std::string(entry.key()), std::string(entry.value().get_string()));
  }
  if (auto coins = write.values.find(std::string(kCoinsKey)); coins != write.values.end()) {
    const auto number = parseDecimal(coins->second);
    if (!number) {
      return replyError(ErrorCode::BadBody,
                        "the value of \"coinsLeaderboard\" must be a whole number in decimal");
    }
    write.statistics.emplace(kCoinsKey, *number);
  }
  context.storage.writePlayerData(write);
  return replyOk();
}

// Another player's id is not a display name one may take: lists show a player without a name by
// its id, and that player must stay free to take its own id as its name.
BackendReply updateDisplayName(BackendContext& context, const BackendRequest& request) {
  const std::string_view name = textField(request.body, "displayName");
  if (name != request.callerId && context.storage.findAccount(name)) {
    return replyError(ErrorCode::NameNotAvailable, "this display name is another player's id");
  }
  if (!context.storage.setDisplayName(request.callerId, name)) {
    return replyError(ErrorCode::NameNotAvailable, "another player already has this display name");
  }
  return replyOk({{"displayName", name}});
}

BackendReply getPlayerStatistics(BackendContext& context, const BackendRequest& request) {
  const std::string target = requestedPlayer(request);
  if (!context.storage.findAccount(target)) return replyUnknownPlayer(target);
  const std::vector<std::string> wanted = textListField(request.body, "statisticNames");
  json::array statistics;
  for (const auto& [name, value] : context.storage.readStatistics(target)) {
    if (!wanted.empty() && std::find(wanted.begin(), wanted.end(), name) == wanted.end()) continue;
    statistics.push_back(json::object{{"statisticName", name}, {"value", value}});
  }
  return replyOk({{"playerId", target}, {"statistics", std::move(statistics)}});
}

// The coins statistic follows the coins value; a write of it is accepted only when it already
// agrees, and then changes nothing.
BackendReply updatePlayerStatistics(BackendContext& context, const BackendRequest& request) {
  PlayerDataWrite write{request.callerId, {}, {}};
  for (const json::value& entry : request.body.at("statistics").get_array()) {
    const json::object& statistic = entry.get_object();
    const json::value& number = statistic.at("value");
    write.statistics[std::string(statistic.at("statisticName").get_string())] =
        number.is_int64() ? number.get_int64() : static_cast<std::int64_t>(number.get_uint64());
  }
  if (auto coins = write.statistics.find(std::string(kCoinsKey)); coins != write.statistics.end()) {
    const auto stored = context.storage.readUserData(request.callerId, {std::string(kCoinsKey)});
    const auto value = stored.empty() ? std::nullopt : parseDecimal(stored.begin()->second);
    if (value != coins->second) {
      return replyError(ErrorCode::StatisticNotWritable,
                        "\"coinsLeaderboard\" follows the coinsLeaderboard user-data value");
    }
    write.statistics.erase(coins);
  }
  if (!write.statistics.empty()) context.storage.writePlayerData(write);
  return replyOk();
}

BackendReply getServerTime(BackendContext& context, const BackendRequest&) {
  return replyOk({{"unixTime", context.now()}});
}

}  // namespace server
