/*
 * Signs a queue of clients in through several lanes, each holding one HTTP connection and taking
 * the next client once it is done with the last. Per client a lane posts two requests in turn, the
 * second carrying the session from the first, then stores the credentials in the client. A request
 * passes through post, write and read, and its reply goes to the continuation in then_; failures
 * meet in retry. Lanes share the pool's queue and counters without locks, so run() and destruction
 * must not overlap handlers on another thread.
 */
#include "bench/server/sign_in_pool.h"

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/value.hpp>
#include <chrono>
#include <optional>

namespace bench {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace json = boost::json;

namespace {

constexpr int kAttempts = 3;  // per client, across reconnections
constexpr auto kRequestTimeout = std::chrono::seconds(30);

// The body of a successful backend reply, or nothing. Replies carry our envelope; a bare object is
// taken as the body.
std::optional<json::object> replyBody(const std::string& text, std::string* why) {
  // Only the JSON decides, not the HTTP status. {"ok":true,"body":{"token":"t"}} gives
  // {"token":"t"}, {"ok":false} gives nothing and sets why, and {"ok":true} gives an empty object,
  // which the callers reject for its missing fields.
  boost::system::error_code ec;
  json::value v = json::parse(text, ec);
  if (ec || !v.is_object()) {
    *why = "reply is not a JSON object";
    return std::nullopt;
  }
  json::object& o = v.get_object();
  const json::value* ok = o.if_contains("ok");
  if (ok == nullptr) return std::move(o);
  if (!ok->is_bool() || !ok->get_bool()) {
    *why = "refused: " + json::serialize(o);
    return std::nullopt;
  }
  json::value* body = o.if_contains("body");
  if (body == nullptr || !body->is_object()) return json::object{};
  return std::move(body->get_object());
}

std::string textOf(const json::object& o, std::string_view key) {
  const json::value* v = o.if_contains(key);
  return v != nullptr && v->is_string() ? std::string(v->get_string()) : std::string();
}

}  // namespace

// One keep-alive HTTP connection signing clients in one after another.
class SignInPool::Lane : public std::enable_shared_from_this<Lane> {
 public:
  explicit Lane(SignInPool& pool) : pool_(&pool), stream_(pool.io_) {}

  // The pool is going away: whatever completes later does nothing.
  void detach() {
    // Cleared before close(), whose cancelled operations still run their handlers later; each
    // tests pool_ first. The shared_ptr in the handler keeps the lane alive until then.
    pool_ = nullptr;
    close();
  }

  void next() {
    client_ = pool_->take();
    if (client_ == nullptr) {
      close();
      return pool_->laneFinished();
    }
    attempts_ = 0;
    login();
  }

 private:
  void login() {
    // post() sends X-Session whenever session_ is set, so the previous client's ticket must go
    // before this login.
    session_.clear();
    post("LoginWithCustomID", {{"customId", client_->customId()}}, [this](json::object body) {
      session_ = textOf(body, "sessionTicket");
      userId_ = textOf(body, "playerId");
      if (session_.empty() || userId_.empty()) return retry("sign-in answer without ticket or player id");
      post("GetRoomServiceToken", {{"applicationId", pool_->target_.appId}}, [this](json::object tokenBody) {
        const std::string token = textOf(tokenBody, "token");
        const json::value* expiresAt = tokenBody.if_contains("expiresAt");
        // Boost.JSON yields int64 for a plain integer in range; an expiry written as 1.7e9 or as a
        // string counts as missing.
        if (token.empty() || expiresAt == nullptr || !expiresAt->is_int64()) {
          return retry("token answer without a token and its expiry");
        }
        client_->setCredentials(userId_, token, expiresAt->get_int64());
        next();
      });
    });
  }

  void post(std::string_view op, json::object body, std::function<void(json::object)> then) {
    request_ = {http::verb::post, "/backend/" + std::string(op), 11};
    request_.set(http::field::host, pool_->target_.host);
    request_.set(http::field::content_type, "application/json");
    if (!session_.empty()) request_.set("X-Session", session_);
    request_.keep_alive(true);
    request_.body() = json::serialize(body);
    request_.prepare_payload();
    then_ = std::move(then);
    if (connected_) return write();
    stream_.expires_after(kRequestTimeout);
    stream_.async_connect(pool_->target_.endpoint,
                          [self = shared_from_this()](const boost::system::error_code& ec) {
                            if (self->pool_ == nullptr) return;
                            if (ec) return self->retry("connect: " + ec.message());
                            self->connected_ = true;
                            self->write();
                          });
  }

  void write() {
    // This deadline covers the reply too: read() sets none of its own, so writing and reading
    // together get 30 s.
    stream_.expires_after(kRequestTimeout);
    http::async_write(stream_, request_,
                      [self = shared_from_this()](const boost::system::error_code& ec, std::size_t) {
                        if (self->pool_ == nullptr) return;
                        if (ec) return self->retry("write: " + ec.message());
                        self->read();
                      });
  }

  void read() {
    response_ = {};
    http::async_read(stream_, buffer_, response_,
                     [self = shared_from_this()](const boost::system::error_code& ec, std::size_t) {
                       if (self->pool_ == nullptr) return;
                       if (ec) return self->retry("read: " + ec.message());
                       // Closed before the reply is handled, because the continuation may post at
                       // once and must then find connected_ false.
                       if (!self->response_.keep_alive()) self->close();
                       std::string why;
                       auto body = replyBody(self->response_.body(), &why);
                       if (!body) return self->retry(why);
                       // Moved out first: the continuation can reach post(), which assigns then_
                       // and would otherwise destroy the function while it runs.
                       auto then = std::move(self->then_);
                       then(std::move(*body));
                     });
  }

  // A failed step starts the client's sign-in again on a fresh connection, a bounded number of times.
  void retry(const std::string& why) {
    close();
    // With kAttempts at 3, the first and second failures lead to another login and the third gives
    // the client up. A failed token request also starts over from the login.
    if (++attempts_ >= kAttempts) {
      pool_->failed(*client_, why);
      return next();
    }
    login();
  }

  void close() {
    boost::system::error_code ignored;
    stream_.socket().close(ignored);
    // Bytes left from the old connection would be parsed as the start of the next reply.
    buffer_.clear();
    connected_ = false;
  }

  SignInPool* pool_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  http::request<http::string_body> request_;
  http::response<http::string_body> response_;
  std::function<void(json::object)> then_;
  BenchClient* client_ = nullptr;
  std::string session_;
  std::string userId_;
  int attempts_ = 0;
  bool connected_ = false;
};

SignInPool::SignInPool(asio::io_context& io, const Target& target, WindowMetrics& metrics)
    : io_(io), target_(target), metrics_(metrics) {}

SignInPool::~SignInPool() {
  for (auto& lane : lanes_) lane->detach();
}

void SignInPool::run(std::vector<BenchClient*> clients, int lanes, std::function<void(std::size_t)> done) {
  queue_.assign(clients.begin(), clients.end());
  done_ = std::move(done);
  failures_ = 0;
  // Lanes of an earlier run are cut off so that their late handlers cannot touch the new queue or
  // count.
  for (auto& lane : lanes_) lane->detach();
  lanes_.clear();
  // Set in full before any lane starts, since next() finishes at once on an empty queue. With one
  // client and three lanes, two finish inside the last loop and running_ drops to 1.
  running_ = std::max(1, lanes);
  for (int i = 0; i < running_; ++i) lanes_.push_back(std::make_shared<Lane>(*this));
  for (auto& lane : lanes_) lane->next();
}

BenchClient* SignInPool::take() {
  if (queue_.empty()) return nullptr;
  BenchClient* c = queue_.front();
  queue_.pop_front();
  return c;
}

void SignInPool::laneFinished() {
  if (--running_ > 0) return;
  auto done = std::move(done_);
  // Emptied before the call, so that a run() started from the callback keeps the done_ it sets.
  done_ = nullptr;
  if (done) done(failures_);
}

void SignInPool::failed(BenchClient& client, std::string_view why) {
  ++failures_;
  metrics_.fault(&RunCounts::errors, "sign-in of " + client.customId() + " failed: " + std::string(why));
}

}  // namespace bench
