/*
 * Each operation passes the address limits, then takes one of two routes: the single io_ thread
 * or, for password operations, a bounded queue drained by the hash threads. Both end in the same
 * answer closure, which records latency and refusals on the finishing thread and then posts to
 * replyOn, where the limits are updated before the caller's callback runs. The limiters are used
 * without a lock here, so submit belongs on the thread that runs replyOn.
 */
#include "server/net/backend_worker.h"

#include <boost/asio/post.hpp>
#include <chrono>
#include <cmath>
#include <exception>
#include <string_view>

#include "server/backend/backend_reply.h"

namespace server {

namespace {

using protocol::ErrorCode;

bool hashesPassword(std::string_view op) {
  return op == "LoginWithEmail" || op == "RegisterWithEmail" || op == "ResetPassword";
}

bool mayCreateAccount(std::string_view op) {
  return op == "LoginWithCustomID" || op == "RegisterWithEmail" || op == "LoginWithSocialToken";
}

double steadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Rounds up and never goes below one second: 0.2 gives "retry in 1 s" and 2.1 gives "retry in 3
// s".
std::string retryIn(double seconds) {
  return "retry in " + std::to_string(static_cast<long long>(std::ceil(std::max(seconds, 1.0)))) + " s";
}

std::size_t threadsFor(std::size_t configured) {
  if (configured > 0) return configured;
  // hardware_concurrency may return 0 when the number of cores is unknown.
  const unsigned cores = std::thread::hardware_concurrency();
  return cores > 0 ? cores : 2;
}

}  // namespace

// work_ has to exist before thread_ starts, or io_.run would return at once for lack of work. The
// hash threads start in the body, when the mutex, condition variable and queue they use have been
// built.
BackendWorker::BackendWorker(BackendPort& backend, ServerLog& log, Options options)
    : backend_(backend),
      log_(log),
      options_(options),
      requests_(options.requestsPerAddress),
      accounts_(options.accountsPerAddress),
      recoveryMails_(options.recoveryMailsPerAddress),
      signIns_(options.signInsPerAddress),
      work_(boost::asio::make_work_guard(io_)),
      thread_([this] { io_.run(); }) {
  const std::size_t threads = threadsFor(options_.hashThreads);
  for (std::size_t i = 0; i < threads; ++i) hashers_.emplace_back([this] { hashLoop(); });
}

BackendWorker::BackendWorker(BackendPort& backend, ServerLog& log) : BackendWorker(backend, log, Options{}) {}

BackendWorker::~BackendWorker() { stop(); }

void BackendWorker::submit(std::string op, boost::json::object body, std::string session, std::string address,
                           boost::asio::any_io_executor replyOn, Done done) {
  const auto arrived = std::chrono::steady_clock::now();
  // Copies op and address because the checks and the job below still need them. It may run only
  // once, since it moves its captures out.
  auto answer = [this, op, address, replyOn, arrived, done = std::move(done)](BackendReply reply) mutable {
    latency_.observe(std::chrono::duration<double>(std::chrono::steady_clock::now() - arrived).count());
    if (!reply.ok) {
      const std::string code(protocol::errorCodeName(reply.code));
      log_.refused("backend " + code, "backend: " + op + " refused: " + code + " " + reply.message);
    }
    boost::asio::post(replyOn, [this, op = std::move(op), address = std::move(address),
                                done = std::move(done), reply = std::move(reply)]() mutable {
      heard(op, address, reply);
      done(std::move(reply));
    });
  };
  // Refusals take the same way back through a post, so done is not called from inside submit.
  if (auto refusal = refusalByAddress(op, address)) return answer(std::move(*refusal));
  if (!hashesPassword(op)) {
    return boost::asio::post(io_,
                             [this, op = std::move(op), body = std::move(body), session = std::move(session),
                              answer = std::move(answer)]() mutable { answer(run(op, body, session)); });
  }
  std::unique_lock lock(hashMutex_);
  // Counts waiting jobs, not running ones: at a limit of 256, a job that finds 256 waiting is
  // answered busy. Refusing once stop has begun keeps jobs out of a queue that no thread will
  // read.
  if (hashQueue_.size() >= options_.hashQueue || hashStopping_) {
    lock.unlock();
    return answer(
        replyError(ErrorCode::ServerBusy, "the server is busy signing others in; retry in a moment"));
  }
  hashQueue_.push_back([this, op = std::move(op), body = std::move(body), session = std::move(session),
                        answer = std::move(answer)]() mutable { answer(run(op, body, session)); });
  hashReady_.notify_one();
}

// Checked before any work: the request rate, new accounts, recovery mails and failed sign-ins of
// the client's address.
std::optional<BackendReply> BackendWorker::refusalByAddress(const std::string& op,
                                                            const std::string& address) {
  if (address.empty()) return std::nullopt;
  const double now = steadySeconds();
  double wait = 0;
  if (!requests_.take(address, now, &wait)) {
    return replyError(ErrorCode::RateLimited, "too many requests from this address; " + retryIn(wait));
  }
  // allows only looks; heard takes from the allowance once an account was really made, so signing
  // in to an existing account uses none of it.
  if (mayCreateAccount(op) && !accounts_.allows(address, now)) {
    return replyError(ErrorCode::RateLimited, "too many new accounts from this address; retry later");
  }
  if (op == "SendAccountRecoveryEmail" && !recoveryMails_.take(address, now, &wait)) {
    return replyError(ErrorCode::RateLimited, "too many recovery mails from this address; " + retryIn(wait));
  }
  if (op == "LoginWithEmail") {
    if (const auto seconds = signIns_.wait(address, now)) {
      return replyError(ErrorCode::TooManyAttempts,
                        "too many failed sign-ins from this address; " + retryIn(*seconds));
    }
  }
  return std::nullopt;
}

// What an answer tells the limits: an account made, or a sign-in failed.
void BackendWorker::heard(const std::string& op, const std::string& address, const BackendReply& reply) {
  if (address.empty()) return;
  const double now = steadySeconds();
  if (reply.ok && mayCreateAccount(op)) {
    const auto* created = reply.body.if_contains("newlyCreated");
    if (created != nullptr && created->is_bool() && created->get_bool()) accounts_.take(address, now);
  }
  // Other failures, such as a busy server, are not counted against the address.
  if (op == "LoginWithEmail" && !reply.ok && reply.code == ErrorCode::InvalidEmailOrPassword) {
    signIns_.failed(address, now);
  }
}

BackendReply BackendWorker::run(const std::string& op, const boost::json::object& body,
                                const std::string& session) {
  // An exception leaving a worker thread would end the process. Its text goes to the log, while
  // the client gets a general message.
  try {
    return backend_.call(op, body, session);
  } catch (const std::exception& e) {
    log_.error("backend: " + op + " failed inside the server: " + e.what());
    return {false, {}, ErrorCode::Internal, "the server failed to handle the request"};
  }
}

void BackendWorker::hashLoop() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(hashMutex_);
      hashReady_.wait(lock, [this] { return hashStopping_ || !hashQueue_.empty(); });
      // An empty queue here means stopping, so jobs still queued are run before the threads end.
      if (hashQueue_.empty()) return;
      job = std::move(hashQueue_.front());
      hashQueue_.pop_front();
    }
    job();
  }
}

std::size_t BackendWorker::hashQueueLength() const {
  std::lock_guard lock(hashMutex_);
  return hashQueue_.size();
}

void BackendWorker::stop() {
  // Makes a second call, such as the destructor's after an explicit stop, do nothing.
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(hashMutex_);
    hashStopping_ = true;
  }
  hashReady_.notify_all();
  for (std::thread& t : hashers_) t.join();
  hashers_.clear();
  // With the guard gone, io_.run returns once the operations already posted are done, and the join
  // can finish.
  work_.reset();
  thread_.join();
}

}  // namespace server
