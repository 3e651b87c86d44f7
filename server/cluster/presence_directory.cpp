#include "server/cluster/presence_directory.h"

#include <boost/json/serialize.hpp>
#include <charconv>

#include "server/cluster/redis_script.h"

namespace server {

namespace json = boost::json;

namespace {

// KEYS: presence, this node's users. ARGV: node, status, message, status channel, user, payload,
// node users prefix, announce, connection, message channel prefix, node key prefix, offline payload,
// again. A connection of the user on another live node is replaced: that node hears so, and when it
// showed a status its end is announced; but a node listing its users again (again is '1') replaces
// none, since that connection is the newer: 0 then, 1 when set.
const RedisScript kSetOnline(R"lua(
local old = redis.call('HMGET', KEYS[1], 'node', 'connection', 'status')
local elsewhere = old[1] and old[1] ~= ARGV[1] and redis.call('EXISTS', ARGV[11] .. old[1]) == 1
if elsewhere and ARGV[13] == '1' then return 0 end
if old[1] and old[1] ~= ARGV[1] then
  redis.call('SREM', ARGV[7] .. old[1], ARGV[5])
  if elsewhere then
    redis.call('PUBLISH', ARGV[10] .. old[1], cjson.encode({replaced = ARGV[5], connection = old[2] or ''}))
    if old[3] and old[3] ~= '0' then redis.call('PUBLISH', ARGV[4], ARGV[12]) end
  end
end
redis.call('HSET', KEYS[1], 'node', ARGV[1], 'status', ARGV[2], 'message', ARGV[3], 'connection', ARGV[9])
redis.call('SADD', KEYS[2], ARGV[5])
if ARGV[8] == '1' then redis.call('PUBLISH', ARGV[4], ARGV[6]) end
return 1
)lua");

// KEYS: presence, this node's users. ARGV: node, user, status channel, payload, announce.
const RedisScript kSetOffline(R"lua(
if redis.call('HGET', KEYS[1], 'node') ~= ARGV[1] then return 0 end
redis.call('DEL', KEYS[1])
redis.call('SREM', KEYS[2], ARGV[2])
if ARGV[5] == '1' then redis.call('PUBLISH', ARGV[3], ARGV[4]) end
return 1
)lua");

// KEYS: presence. ARGV: node key prefix.
const RedisScript kFind(R"lua(
local f = redis.call('HMGET', KEYS[1], 'node', 'status', 'message')
if not f[1] or redis.call('EXISTS', ARGV[1] .. f[1]) == 0 then return {} end
return f
)lua");

// KEYS: presence of the recipient. ARGV: node key prefix, message channel prefix, payload.
const RedisScript kSendPrivate(R"lua(
local node = redis.call('HGET', KEYS[1], 'node')
if not node or redis.call('EXISTS', ARGV[1] .. node) == 0 then return 0 end
redis.call('PUBLISH', ARGV[2] .. node, ARGV[3])
return 1
)lua");

// KEYS: the dead node's users. ARGV: node, presence prefix, status channel.
const RedisScript kForgetNode(R"lua(
local out = {}
for _, user in ipairs(redis.call('SMEMBERS', KEYS[1])) do
  if redis.call('HGET', ARGV[2] .. user, 'node') == ARGV[1] then
    redis.call('DEL', ARGV[2] .. user)
    redis.call('PUBLISH', ARGV[3], cjson.encode({userId = user, status = 0}))
    table.insert(out, user)
  end
end
redis.call('DEL', KEYS[1])
return out
)lua");

std::string statusPayload(std::string_view userId, int status, std::string_view message) {
  json::object body{{"userId", userId}, {"status", status}};
  if (!message.empty()) body["message"] = message;
  return json::serialize(body);
}

}  // namespace

PresenceDirectory::PresenceDirectory(RedisConnection& redis, Options options)
    : redis_(redis), options_(std::move(options)) {}

std::string PresenceDirectory::presenceKey(std::string_view userId) const {
  return options_.prefix + "presence:" + std::string(userId);
}

std::string PresenceDirectory::nodeUsers(std::string_view node) const {
  return options_.prefix + "node-users:" + std::string(node);
}

void PresenceDirectory::setOnline(std::string_view userId, std::uint64_t connection, int status,
                                  std::string_view message, bool announce) {
  redis_.command(onlineCommand(userId, connection, status, message, announce, false));
}

std::vector<std::string> PresenceDirectory::onlineCommand(std::string_view userId, std::uint64_t connection,
                                                          int status, std::string_view message, bool announce,
                                                          bool again) const {
  return kSetOnline.command(
      {presenceKey(userId), nodeUsers(options_.nodeId)},
      {options_.nodeId, std::to_string(status), std::string(message), statusChannel(), std::string(userId),
       statusPayload(userId, status, message), nodeUsers(""), announce ? "1" : "0", std::to_string(connection),
       options_.prefix + "messages:", options_.prefix + "node:", statusPayload(userId, 0, ""), again ? "1" : "0"});
}

void PresenceDirectory::setOffline(std::string_view userId, bool announce) {
  redis_.command(kSetOffline.command({presenceKey(userId), nodeUsers(options_.nodeId)},
                                     {options_.nodeId, std::string(userId), statusChannel(),
                                      statusPayload(userId, 0, ""), announce ? "1" : "0"}));
}

std::optional<PresenceEntry> PresenceDirectory::find(std::string_view userId) {
  const RedisReply reply =
      redis_.command(kFind.command({presenceKey(userId)}, {options_.prefix + "node:"}));
  if (reply.elements.size() < 3) return std::nullopt;
  PresenceEntry presence{reply.elements[0].text, 0, reply.elements[2].text};
  const std::string& status = reply.elements[1].text;
  std::from_chars(status.data(), status.data() + status.size(), presence.status);
  return presence;
}

bool PresenceDirectory::sendPrivateMessage(std::string_view to, std::string_view sender, std::string_view message) {
  const std::string payload = json::serialize(json::object{{"to", to}, {"sender", sender}, {"message", message}});
  const RedisReply reply = redis_.command(
      kSendPrivate.command({presenceKey(to)}, {options_.prefix + "node:", options_.prefix + "messages:", payload}));
  return reply.integer == 1;
}

std::vector<std::string> PresenceDirectory::forgetNode(std::string_view node) {
  const RedisReply reply =
      redis_.command(kForgetNode.command({nodeUsers(node)}, {std::string(node), presenceKey(""), statusChannel()}));
  std::vector<std::string> users;
  for (const RedisReply& user : reply.elements) users.push_back(user.text);
  return users;
}

}  // namespace server
