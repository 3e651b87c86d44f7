/*
 * Sends argument lists to Redis over one blocking hiredis context and copies each answer into a
 * RedisReply, so that no hiredis object outlives a call. command() and pipeline() share context_:
 * null means not connected, and both then go through connect(), which authenticates, selects the
 * database and loads the scripts before the caller's own command is sent. A broken round trip
 * frees the context and throws, which leaves the next call to connect again. A NOSCRIPT answer is
 * recognised by unknownScript() and the call is run once more through byText().
 */
#include "server/cluster/redis_connection.h"

#include <hiredis/hiredis.h>
#include <sys/time.h>

#include <charconv>

#include "server/cluster/redis_script.h"

namespace server {

namespace {

// 2500 ms becomes 2 s and 500000 µs.
timeval toTimeval(std::chrono::milliseconds timeout) {
  return {static_cast<time_t>(timeout.count() / 1000), static_cast<suseconds_t>((timeout.count() % 1000) * 1000)};
}

// The whole text must be the number: "6379x" and an empty text fail. On failure out keeps its
// value, so defaults survive.
bool parseInt(std::string_view text, int lo, int hi, int& out) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < lo || value > hi) return false;
  out = value;
  return true;
}

// Copies nested arrays recursively. Types without a case, errors among them, become Nil; callers
// check for errors themselves.
RedisReply convert(const redisReply& reply) {
  RedisReply out;
  switch (reply.type) {
    case REDIS_REPLY_STRING:
    case REDIS_REPLY_STATUS:
      out.kind = RedisReply::Kind::Text;
      out.text.assign(reply.str, reply.len);
      break;
    case REDIS_REPLY_INTEGER:
      out.kind = RedisReply::Kind::Integer;
      out.integer = reply.integer;
      break;
    case REDIS_REPLY_ARRAY:
      out.kind = RedisReply::Kind::Array;
      for (std::size_t i = 0; i < reply.elements; ++i) out.elements.push_back(convert(*reply.element[i]));
      break;
    default:
      break;
  }
  return out;
}

}  // namespace

const RedisReply& RedisReply::at(std::size_t index) const {
  if (index >= elements.size()) {
    throw RedisError("Redis answered with a reply of an unexpected shape (no element " + std::to_string(index) + ")");
  }
  return elements[index];
}

RedisAddress RedisAddress::parse(std::string_view text, std::string* error) {
  RedisAddress address;
  constexpr std::string_view kScheme = "redis://";
  if (!text.starts_with(kScheme)) {
    *error = "must be a redis://host:port address";
    return address;
  }
  text.remove_prefix(kScheme.size());
  // The credentials go first, and up to the last '@', so that a '@', ':' or '/' inside the
  // password is not taken for a separator.
  if (const auto at = text.rfind('@'); at != std::string_view::npos) {
    std::string_view credentials = text.substr(0, at);
    text.remove_prefix(at + 1);
    // A user name before the first colon is dropped; without a colon the whole part is the
    // password.
    if (const auto colon = credentials.find(':'); colon != std::string_view::npos) {
      credentials.remove_prefix(colon + 1);
    }
    address.password = std::string(credentials);
  }
  if (const auto slash = text.find('/'); slash != std::string_view::npos) {
    const std::string_view db = text.substr(slash + 1);
    text = text.substr(0, slash);
    if (!db.empty() && !parseInt(db, 0, 1000, address.database)) {
      *error = "the database after the host must be a number";
      return address;
    }
  }
  if (const auto colon = text.rfind(':'); colon != std::string_view::npos) {
    if (!parseInt(text.substr(colon + 1), 1, 65535, address.port)) {
      *error = "the port must be a number from 1 to 65535";
      return address;
    }
    text = text.substr(0, colon);
  }
  if (!text.empty()) address.host = std::string(text);
  return address;
}

std::string RedisAddress::describe() const {
  return host + ":" + std::to_string(port) + "/" + std::to_string(database);
}

RedisConnection::RedisConnection(const RedisAddress& address, std::chrono::milliseconds timeout, Connect when)
    : address_(address), timeout_(timeout) {
  if (when == Connect::Now) connect();
}

RedisConnection::~RedisConnection() { disconnect(); }

void RedisConnection::disconnect() {
  if (context_ != nullptr) redisFree(context_);
  context_ = nullptr;
}

void RedisConnection::connect() {
  disconnect();
  const timeval timeout = toTimeval(timeout_);
  context_ = redisConnectWithTimeout(address_.host.c_str(), address_.port, timeout);
  if (context_ == nullptr || context_->err != 0) {
    // The text lives inside the context, so it is copied before disconnect() frees it.
    const std::string why = context_ ? context_->errstr : "out of memory";
    disconnect();
    throw RedisError("cannot connect to Redis at " + address_.describe() + ": " + why);
  }
  // The timeout given above covers connecting only; this one bounds the reads and writes of later
  // commands.
  redisSetTimeout(context_, timeout);
  // AUTH comes first because a Redis that demands a password refuses SELECT and SCRIPT LOAD until
  // then.
  if (!address_.password.empty()) run({"AUTH", address_.password});
  if (address_.database != 0) run({"SELECT", std::to_string(address_.database)});
  loadScripts();
}

// One round trip for all of them; Redis keeps a script it has until it restarts or is told to forget.
void RedisConnection::loadScripts() {
  std::vector<std::vector<std::string>> loads;
  for (const RedisScript* script : RedisScript::all()) loads.push_back({"SCRIPT", "LOAD", script->text()});
  if (!loads.empty()) pipeline(loads);
}

namespace {

// The same script by its text, for a Redis that answered NOSCRIPT to its digest.
std::vector<std::string> byText(std::vector<std::string> args) {
  // Not checked for null: call this only after unknownScript() returned true for the same args.
  const RedisScript* script = RedisScript::find(args.at(1));
  args[0] = "EVAL";
  args[1] = script->text();
  return args;
}

bool unknownScript(const std::vector<std::string>& args, const redisReply& reply) {
  return reply.type == REDIS_REPLY_ERROR && args.size() > 1 && args[0] == "EVALSHA" &&
         std::string_view(reply.str, reply.len).starts_with("NOSCRIPT") && RedisScript::find(args[1]) != nullptr;
}

}  // namespace

RedisReply RedisConnection::command(const std::vector<std::string>& args) {
  if (context_ == nullptr) connect();
  return run(args);
}

// Needs an open context_. Passing lengths lets an argument contain zero bytes.
RedisReply RedisConnection::run(const std::vector<std::string>& args) {
  std::vector<const char*> argv;
  std::vector<std::size_t> lengths;
  for (const std::string& arg : args) {
    argv.push_back(arg.data());
    lengths.push_back(arg.size());
  }
  auto* reply = static_cast<redisReply*>(
      redisCommandArgv(context_, static_cast<int>(argv.size()), argv.data(), lengths.data()));
  if (reply == nullptr) {
    const std::string why = context_->errstr;
    disconnect();
    throw RedisError("Redis at " + address_.describe() + ": " + why);
  }
  // Recurses once at most, since the new command starts with EVAL, which unknownScript() does not
  // match.
  if (unknownScript(args, *reply)) {
    freeReplyObject(reply);
    return run(byText(args));
  }
  if (reply->type == REDIS_REPLY_ERROR) {
    std::string why(reply->str, reply->len);
    freeReplyObject(reply);
    // Names the command only, not its arguments, which for AUTH hold the password. The connection
    // stays open after an error answer.
    throw RedisError("Redis " + args.front() + ": " + why);
  }
  RedisReply out = convert(*reply);
  freeReplyObject(reply);
  return out;
}

std::vector<RedisReply> RedisConnection::pipeline(const std::vector<std::vector<std::string>>& commands) {
  if (context_ == nullptr) connect();
  for (const auto& args : commands) {
    std::vector<const char*> argv;
    std::vector<std::size_t> lengths;
    for (const std::string& arg : args) {
      argv.push_back(arg.data());
      lengths.push_back(arg.size());
    }
    // Only copies the command into hiredis's output buffer, so argv may go out of scope; the first
    // redisGetReply below sends the buffer.
    redisAppendCommandArgv(context_, static_cast<int>(argv.size()), argv.data(), lengths.data());
  }
  std::string refused;
  std::vector<RedisReply> answers;
  std::vector<std::size_t> forgotten;
  for (std::size_t i = 0; i < commands.size(); ++i) {
    void* answer = nullptr;
    if (redisGetReply(context_, &answer) != REDIS_OK) {
      const std::string why = context_->errstr;
      disconnect();
      // Answers already read are lost with the throw, though Redis may have carried out their
      // commands.
      throw RedisError("Redis at " + address_.describe() + ": " + why);
    }
    auto* reply = static_cast<redisReply*>(answer);
    if (unknownScript(commands[i], *reply)) {
      // Only noted here: running it now would read the next pending answer of this batch as its
      // own.
      forgotten.push_back(i);
    } else if (reply->type == REDIS_REPLY_ERROR && refused.empty()) {
      // The first error is kept and reading goes on, because an unread answer would be taken for
      // that of the next command.
      refused = "Redis " + commands[i].front() + ": " + std::string(reply->str, reply->len);
    }
    answers.push_back(convert(*reply));
    freeReplyObject(reply);
  }
  // Of A, S, B with S forgotten, Redis runs A, B, S, yet the answers stay in the order A, S, B.
  // This happens even when another command was refused.
  for (std::size_t i : forgotten) answers[i] = run(byText(commands[i]));
  if (!refused.empty()) throw RedisError(refused);
  return answers;
}

}  // namespace server
