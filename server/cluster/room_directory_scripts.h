#pragma once

#include <string_view>

// The Lua scripts of the shared room directory. Redis runs each one whole before any other command,
// which is what makes a seat claim atomic across nodes. Room keys hold the hash of one room: node,
// capacity, max, open, visible, players, props, lobby, version, name, age. Every script's last
// argument is the lobby channel: a change of a room's lobby listing is published there by the
// script that makes it, so that every node's lobby hears the changes in the order Redis made them.
namespace server::directory_scripts {

// Helpers of every script. placeSeats keeps a room in its version's seats set exactly while it is
// listed and has a free seat, placeListed in its version's lobby set exactly while it is listed (so
// that a lobby list reads only the rooms it shows, not the many closed for their matches). announce
// publishes the room's lobby entry while it is listed, and its removal when it was listed before the
// change and is no longer; unannounce, before a room goes. Every announcement carries the next
// number of one sequence, so that a lobby list read elsewhere can tell which it reflects; the
// numbers follow Redis's clock (a thousand a millisecond), so that they keep growing after Redis lost
// its data. nowMs is Redis's clock, the one clock every node's leases are read by.
inline constexpr std::string_view kHelpers = R"lua(
local function placeSeats(room, seats, name)
  local f = redis.call('HMGET', room, 'open', 'visible', 'players', 'capacity', 'age')
  if f[1] == '1' and f[2] == '1' and tonumber(f[3]) < tonumber(f[4]) then
    redis.call('ZADD', seats, f[5], name)
  else
    redis.call('ZREM', seats, name)
  end
end
local function placeListed(room, listed, name)
  local f = redis.call('HMGET', room, 'open', 'visible', 'age')
  if f[1] == '1' and f[2] == '1' then
    redis.call('ZADD', listed, f[3], name)
  else
    redis.call('ZREM', listed, name)
  end
end
local function nowMs()
  local t = redis.call('TIME')
  return tonumber(t[1]) * 1000 + math.floor(tonumber(t[2]) / 1000)
end
local function nextSeq()
  local key = ARGV[#ARGV] .. ':seq'
  local seq = string.format('%d', math.max(tonumber(redis.call('GET', key) or '0') + 1, nowMs() * 1000))
  redis.call('SET', key, seq)
  return seq
end
local function announce(room, name, wasListed)
  local f = redis.call('HMGET', room, 'open', 'visible', 'players', 'max', 'lobby', 'version')
  if f[1] == '1' and f[2] == '1' then
    redis.call('PUBLISH', ARGV[#ARGV], cjson.encode({v = f[6], seq = nextSeq(), name = name,
                                                      players = tonumber(f[3]), max = tonumber(f[4]), lobby = f[5]}))
  elseif wasListed then
    redis.call('PUBLISH', ARGV[#ARGV], cjson.encode({v = f[6], seq = nextSeq(), removed = name}))
  end
end
local function unannounce(room, name)
  local f = redis.call('HMGET', room, 'open', 'visible', 'version')
  if f[1] == '1' and f[2] == '1' then
    redis.call('PUBLISH', ARGV[#ARGV], cjson.encode({v = f[3], seq = nextSeq(), removed = name}))
  end
end
)lua";

// KEYS: room, lobby set, seats, age counter, this node's rooms. ARGV: node, node key prefix, name,
// capacity, max, open, visible, props, lobby, version, node rooms prefix, players, again.
// 1 when listed with its players (a new room: its creator in the first seat); 0 when a room of
// another live node has the name, or, unless listed again (again is '1': the node lists its rooms
// once more after Redis lost them), of this node. A room listed again is as new: of a later age, so
// that no lease of its earlier listing counts in it.
inline constexpr std::string_view kCreate = R"lua(
local before = redis.call('HMGET', KEYS[1], 'node', 'open', 'visible')
local holder = before[1]
if holder and (holder ~= ARGV[1] or ARGV[13] ~= '1') and redis.call('EXISTS', ARGV[2] .. holder) == 1 then
  return 0
end
if holder then redis.call('SREM', ARGV[11] .. holder, KEYS[1]) end
local age = redis.call('INCR', KEYS[4])
redis.call('DEL', KEYS[1])
redis.call('HSET', KEYS[1], 'node', ARGV[1], 'capacity', ARGV[4], 'max', ARGV[5], 'open', ARGV[6],
           'visible', ARGV[7], 'players', ARGV[12], 'props', ARGV[8], 'lobby', ARGV[9], 'version', ARGV[10],
           'name', ARGV[3], 'age', age)
placeListed(KEYS[1], KEYS[2], ARGV[3])
redis.call('SADD', KEYS[5], KEYS[1])
placeSeats(KEYS[1], KEYS[3], ARGV[3])
announce(KEYS[1], ARGV[3], before[2] == '1' and before[3] == '1')
return 1
)lua";

// KEYS: room, seats, leases, lease deadlines, lease counter. ARGV: node key prefix, name, claiming
// node, lease milliseconds. {'ok', node} with a seat taken in a room of the claiming node;
// {'ok', node, lease} in a room of another node, whose seat the lease holds until the room's node
// confirms the player arrived (or a sweep gives it back once the lease ran out); {'missing'},
// {'closed'} or {'full'} with nothing changed. A lease names the room's key and age, so that it never
// counts in a room made later under the same name.
inline constexpr std::string_view kClaim = R"lua(
local f = redis.call('HMGET', KEYS[1], 'node', 'open', 'players', 'capacity', 'age')
if not f[1] or redis.call('EXISTS', ARGV[1] .. f[1]) == 0 then return {'missing'} end
if f[2] ~= '1' then return {'closed'} end
if tonumber(f[3]) >= tonumber(f[4]) then return {'full'} end
redis.call('HINCRBY', KEYS[1], 'players', 1)
placeSeats(KEYS[1], KEYS[2], ARGV[2])
announce(KEYS[1], ARGV[2], false)
if f[1] == ARGV[3] then return {'ok', f[1]} end
local lease = redis.call('INCR', KEYS[5])
redis.call('HSET', KEYS[3], lease, KEYS[1] .. '\n' .. f[5])
redis.call('ZADD', KEYS[4], nowMs() + tonumber(ARGV[4]), lease)
return {'ok', f[1], lease}
)lua";

// KEYS: room, seats, leases, lease deadlines. ARGV: node, name, lease. The player of a leased seat
// reached the room's node, which from now on counts the seat as its own: the lease goes, and when it
// no longer counted in this room (it ran out, or the room was listed again since) the seat is counted
// again while one is free (in a full room the node refuses the player). 1 when the room is this
// node's.
inline constexpr std::string_view kConfirm = R"lua(
local held = redis.call('HGET', KEYS[3], ARGV[3])
redis.call('HDEL', KEYS[3], ARGV[3])
redis.call('ZREM', KEYS[4], ARGV[3])
local f = redis.call('HMGET', KEYS[1], 'node', 'age', 'players', 'capacity')
if f[1] ~= ARGV[1] then return 0 end
if held == KEYS[1] .. '\n' .. f[2] or tonumber(f[3]) >= tonumber(f[4]) then return 1 end
redis.call('HINCRBY', KEYS[1], 'players', 1)
placeSeats(KEYS[1], KEYS[2], ARGV[2])
announce(KEYS[1], ARGV[2], false)
return 1
)lua";

// KEYS: seats. ARGV: node key prefix, room key prefix of the version.
// name, max, props of every room with a free seat on a live node, oldest first.
inline constexpr std::string_view kCandidates = R"lua(
local out = {}
for _, name in ipairs(redis.call('ZRANGE', KEYS[1], 0, -1)) do
  local f = redis.call('HMGET', ARGV[2] .. name, 'node', 'max', 'props')
  if f[1] and redis.call('EXISTS', ARGV[1] .. f[1]) == 1 then
    table.insert(out, name)
    table.insert(out, f[2])
    table.insert(out, f[3])
  end
end
return out
)lua";

// KEYS: room, seats, lobby set. ARGV: node, name, open, visible, props, lobby. Only the room's own node
// changes it; 1 when it did. The lobby hears of it when the listing or its entry changed.
inline constexpr std::string_view kUpdate = R"lua(
local before = redis.call('HMGET', KEYS[1], 'node', 'open', 'visible', 'lobby')
if before[1] ~= ARGV[1] then return 0 end
local wasListed = before[2] == '1' and before[3] == '1'
redis.call('HSET', KEYS[1], 'open', ARGV[3], 'visible', ARGV[4], 'props', ARGV[5], 'lobby', ARGV[6])
placeSeats(KEYS[1], KEYS[2], ARGV[2])
placeListed(KEYS[1], KEYS[3], ARGV[2])
if wasListed ~= (ARGV[3] == '1' and ARGV[4] == '1') or before[4] ~= ARGV[6] then
  announce(KEYS[1], ARGV[2], wasListed)
end
return 1
)lua";

// KEYS: room, seats. ARGV: node, name. A player left the room: its seat is free again.
inline constexpr std::string_view kRelease = R"lua(
if redis.call('HGET', KEYS[1], 'node') ~= ARGV[1] then return 0 end
if tonumber(redis.call('HGET', KEYS[1], 'players')) > 0 then redis.call('HINCRBY', KEYS[1], 'players', -1) end
placeSeats(KEYS[1], KEYS[2], ARGV[2])
announce(KEYS[1], ARGV[2], false)
return 1
)lua";

// KEYS: room, lobby set, seats, this node's rooms. ARGV: node, name.
inline constexpr std::string_view kRemove = R"lua(
if redis.call('HGET', KEYS[1], 'node') ~= ARGV[1] then return 0 end
unannounce(KEYS[1], ARGV[2])
redis.call('DEL', KEYS[1])
redis.call('ZREM', KEYS[2], ARGV[2])
redis.call('ZREM', KEYS[3], ARGV[2])
redis.call('SREM', KEYS[4], KEYS[1])
return 1
)lua";

// KEYS: lobby set. ARGV: node key prefix, room key prefix of the version.
// The number of the last announcement (with none since Redis lost its data: one below any to come),
// then name, players, max, lobby of every open and visible room on a live node, oldest first.
inline constexpr std::string_view kListed = R"lua(
local out = {redis.call('GET', ARGV[#ARGV] .. ':seq') or string.format('%d', nowMs() * 1000 - 1)}
for _, name in ipairs(redis.call('ZRANGE', KEYS[1], 0, -1)) do
  local f = redis.call('HMGET', ARGV[2] .. name, 'node', 'open', 'visible', 'players', 'max', 'lobby')
  if f[1] and f[2] == '1' and f[3] == '1' and redis.call('EXISTS', ARGV[1] .. f[1]) == 1 then
    table.insert(out, name)
    table.insert(out, f[4])
    table.insert(out, f[5])
    table.insert(out, f[6])
  end
end
return out
)lua";

// KEYS: nodes, leases, lease deadlines. ARGV: node key prefix, node rooms prefix, lobby set prefix,
// seats prefix, gone channel. Gives back the seats of leases that ran out (their players never
// reached the room's node), then forgets every node whose heartbeat expired and the rooms it held:
// {nodes, {version, name, ...}}. A node is forgotten by exactly one sweep, however many nodes sweep at
// once; every node hears of it on the gone channel, after the lobbies heard its rooms go.
inline constexpr std::string_view kSweep = R"lua(
for _, lease in ipairs(redis.call('ZRANGEBYSCORE', KEYS[3], '-inf', nowMs())) do
  local held = redis.call('HGET', KEYS[2], lease)
  redis.call('HDEL', KEYS[2], lease)
  redis.call('ZREM', KEYS[3], lease)
  local room, age = string.match(held or '', '^(.*)\n(%d+)$')
  if room then
    local f = redis.call('HMGET', room, 'age', 'players', 'version', 'name')
    if f[1] == age and tonumber(f[2]) > 0 then
      redis.call('HINCRBY', room, 'players', -1)
      placeSeats(room, ARGV[4] .. f[3], f[4])
      announce(room, f[4], false)
    end
  end
end
local dead, out = {}, {}
for _, node in ipairs(redis.call('SMEMBERS', KEYS[1])) do
  if redis.call('EXISTS', ARGV[1] .. node) == 0 then
    table.insert(dead, node)
    for _, room in ipairs(redis.call('SMEMBERS', ARGV[2] .. node)) do
      local f = redis.call('HMGET', room, 'node', 'version', 'name')
      if f[1] == node then
        unannounce(room, f[3])
        redis.call('DEL', room)
        redis.call('ZREM', ARGV[3] .. f[2], f[3])
        redis.call('ZREM', ARGV[4] .. f[2], f[3])
        table.insert(out, f[2])
        table.insert(out, f[3])
      end
    end
    redis.call('DEL', ARGV[2] .. node)
    redis.call('SREM', KEYS[1], node)
    redis.call('PUBLISH', ARGV[5], node)
  end
end
return {dead, out}
)lua";

}  // namespace server::directory_scripts
