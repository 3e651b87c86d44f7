/*
 * Subscribes on the constructing thread, then leaves the context to a reader thread that passes
 * each message to the handler. The set-up sends its commands and waits for their answers before
 * the reader starts, so the two do not read the same context at once. read() ends when nextReply()
 * returns null, and stopping_ tells a wanted end from a broken connection.
 */
#include "server/cluster/redis_subscriber.h"

#include <hiredis/hiredis.h>
#include <sys/socket.h>

namespace server {

namespace {

// Frees the context itself, because the destructor does not run for an object whose constructor
// throws.
[[noreturn]] void fail(redisContext* context, const std::string& what) {
  const std::string why = context ? context->errstr : "out of memory";
  if (context != nullptr) redisFree(context);
  throw RedisError("Redis subscription: " + what + ": " + why);
}

// One answer, or nothing when the connection broke; error answers count as broken too.
redisReply* nextReply(redisContext* context) {
  void* reply = nullptr;
  if (redisGetReply(context, &reply) != REDIS_OK) return nullptr;
  auto* typed = static_cast<redisReply*>(reply);
  if (typed != nullptr && typed->type == REDIS_REPLY_ERROR) {
    freeReplyObject(typed);
    return nullptr;
  }
  return typed;
}

// On failure the context is already freed when the exception leaves.
void runOrFail(redisContext* context, std::vector<std::string> args, const std::string& what) {
  std::vector<const char*> argv;
  std::vector<std::size_t> lengths;
  for (const std::string& arg : args) {
    argv.push_back(arg.data());
    lengths.push_back(arg.size());
  }
  redisAppendCommandArgv(context, static_cast<int>(argv.size()), argv.data(), lengths.data());
  redisReply* reply = nextReply(context);
  if (reply == nullptr) fail(context, what);
  freeReplyObject(reply);
}

}  // namespace

RedisSubscriber::RedisSubscriber(const RedisAddress& address, std::vector<std::string> channels, Handler handler,
                                 const std::string& clientName)
    : handler_(std::move(handler)) {
  const timeval connectTimeout{5, 0};
  context_ = redisConnectWithTimeout(address.host.c_str(), address.port, connectTimeout);
  if (context_ == nullptr || context_->err != 0) fail(context_, "connect");
  if (!address.password.empty()) runOrFail(context_, {"AUTH", address.password}, "AUTH");
  runOrFail(context_, {"CLIENT", "SETNAME", clientName}, "CLIENT SETNAME");
  // A subscriber waits for messages as long as there are none.
  redisSetTimeout(context_, timeval{0, 0});
  std::vector<std::string> subscribe{"SUBSCRIBE"};
  subscribe.insert(subscribe.end(), channels.begin(), channels.end());
  std::vector<const char*> argv;
  std::vector<std::size_t> lengths;
  for (const std::string& arg : subscribe) {
    argv.push_back(arg.data());
    lengths.push_back(arg.size());
  }
  redisAppendCommandArgv(context_, static_cast<int>(argv.size()), argv.data(), lengths.data());
  // Redis confirms each channel with an answer of its own: one SUBSCRIBE of three channels brings
  // three.
  for (std::size_t i = 0; i < channels.size(); ++i) {
    redisReply* confirmed = nextReply(context_);
    if (confirmed == nullptr) fail(context_, "SUBSCRIBE");
    freeReplyObject(confirmed);
  }
  reader_ = std::thread([this] { read(); });
}

// Shutting the socket down wakes the reader from its blocking read.
RedisSubscriber::~RedisSubscriber() {
  // Set before the shutdown, so that read() does not report the ending as broken.
  stopping_ = true;
  ::shutdown(context_->fd, SHUT_RDWR);
  // The reader uses the context until it returns, so it is joined before the context is freed.
  reader_.join();
  redisFree(context_);
}

void RedisSubscriber::read() {
  while (redisReply* reply = nextReply(context_)) {
    // A published message is an array of "message", the channel and the payload; answers of
    // another shape are dropped.
    const bool message = reply->type == REDIS_REPLY_ARRAY && reply->elements == 3 &&
                         std::string_view(reply->element[0]->str, reply->element[0]->len) == "message";
    if (message) {
      handler_(std::string(reply->element[1]->str, reply->element[1]->len),
               std::string(reply->element[2]->str, reply->element[2]->len));
    }
    freeReplyObject(reply);
  }
  if (!stopping_) broken_ = true;
}

}  // namespace server
