#pragma once

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct redisContext;

namespace server {

// A failure to reach Redis or an error answer to a command.
class RedisError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One answer of Redis: a text (bulk or status), an integer, nil, or an array of answers.
struct RedisReply {
  enum class Kind { Nil, Text, Integer, Array };
  Kind kind = Kind::Nil;
  std::string text;
  std::int64_t integer = 0;
  std::vector<RedisReply> elements;

  bool isNil() const { return kind == Kind::Nil; }
  // The element at index of an array answer. An answer of a shape no command of ours gets fails
  // with a RedisError, like an error answer, so that a caller's guard against Redis's failures
  // covers it too.
  const RedisReply& at(std::size_t index) const;
};

// Where a Redis server is: redis://[:password@]host[:port][/db]. The password is a secret: it is
// kept for AUTH only and never part of a description or an error.
struct RedisAddress {
  std::string host = "127.0.0.1";
  int port = 6379;
  std::string password;
  int database = 0;

  // Reads an address; an error text (never quoting the password) when it is not one.
  static RedisAddress parse(std::string_view text, std::string* error);
  // host:port/db, for the log.
  std::string describe() const;
};

// One blocking connection to Redis. Commands are argument lists, each argument sent as it is (no
// command text is ever built from input); a command that waits longer than the timeout fails.
// Scripts run by digest (RedisScript): every connection loads them all when it connects, and runs a
// script by its text once more when Redis answers that it does not know it. Not for several threads
// at once.
class RedisConnection {
 public:
  enum class Connect { Now, Later };
  // Connects at once (throwing RedisError when Redis cannot be reached) or at the first command.
  RedisConnection(const RedisAddress& address, std::chrono::milliseconds timeout, Connect when = Connect::Now);
  ~RedisConnection();
  RedisConnection(const RedisConnection&) = delete;
  RedisConnection& operator=(const RedisConnection&) = delete;

  // Runs one command; throws RedisError when Redis cannot be reached or answers with an error. A
  // connection that failed is opened again on the next command.
  RedisReply command(const std::vector<std::string>& args);
  // Runs several commands in one round trip, in order, and returns their answers; throws RedisError
  // as command does, after reading every answer. A script Redis forgot since this connection loaded
  // it (SCRIPT FLUSH) runs after the rest, by its text.
  std::vector<RedisReply> pipeline(const std::vector<std::vector<std::string>>& commands);

 private:
  void connect();
  void disconnect();
  void loadScripts();
  RedisReply run(const std::vector<std::string>& args);

  RedisAddress address_;
  std::chrono::milliseconds timeout_;
  redisContext* context_ = nullptr;
};

}  // namespace server
