/*
 * Checks what a table-backed and a curl-backed HTTP client share: a request returns before its
 * callback runs, the answer arrives as a call posted to a queue, and destroying the client drops
 * answers not yet delivered. The table tests drain the queue once by hand, since their answers are
 * queued by the time the request returns. The curl tests fetch from a loopback server and pump the
 * queue until the answer comes. Callbacks therefore run on the test's own thread and can write its
 * locals without a lock.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

#include "engine/curl_http.h"
#include "engine/loopback_server.h"
#include "engine/table_http.h"

namespace engine {
namespace {

using engine_test::LoopbackServer;
using namespace std::chrono_literals;

// Stands in for the device's main-thread queue: posts may come from any
// thread, calls run only when the test drains the queue.
class MainQueue {
 public:
  PostToMain poster() {
    // The function captures `this`, so the queue must outlive every client that posts through it;
    // the tests declare it before the client.
    return [this](std::function<void()> call) {
      std::lock_guard lock(mutex_);
      calls_.push_back(std::move(call));
      wake_.notify_all();
    };
  }

  std::size_t runPending() {
    std::deque<std::function<void()>> calls;
    {
      std::lock_guard lock(mutex_);
      // Taking the whole batch lets the calls run unlocked, so a call may post again without
      // deadlock. What it posts waits for the next drain and is not in the returned count.
      calls.swap(calls_);
    }
    for (auto& call : calls) call();
    return calls.size();
  }

  // Waits, without running anything, until at least `count` calls are queued.
  bool waitForQueued(std::size_t count) {
    std::unique_lock lock(mutex_);
    return wake_.wait_for(lock, 20s, [&] { return calls_.size() >= count; });
  }

  // Runs calls as they arrive until `done` holds; gives up after a generous
  // bound so a broken transfer fails the test instead of hanging it.
  bool runUntil(const std::function<bool()>& done) {
    const auto giveUp = std::chrono::steady_clock::now() + 20s;
    while (!done()) {
      std::unique_lock lock(mutex_);
      // The deadline is fixed once, so a stream of calls that never satisfies `done` cannot extend
      // the wait.
      if (!wake_.wait_until(lock, giveUp, [&] { return !calls_.empty(); })) return false;
      // runPending locks the same non-recursive mutex, so it must be released first.
      lock.unlock();
      runPending();
    }
    return true;
  }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> calls_;
};

HttpResponse response(int status, std::string body) { return {status, std::move(body), {}}; }

TEST(TableHttpTest, AnswersOnTheQueueNotInsideTheCall) {
  MainQueue queue;
  TableHttp http(queue.poster());
  http.answer("https://ads.example/list.json", response(200, "[1,2]"));
  http.setDefault(response(404, "none"));

  std::optional<HttpResponse> listed, other;
  http.getText("https://ads.example/list.json", [&](HttpResponse r) { listed = std::move(r); });
  http.getBytes("https://ads.example/pic.png", [&](HttpResponse r) { other = std::move(r); });
  EXPECT_FALSE(listed);
  EXPECT_FALSE(other);

  EXPECT_EQ(queue.runPending(), 2u);
  ASSERT_TRUE(listed && other);
  EXPECT_TRUE(listed->ok());
  EXPECT_EQ(listed->body, "[1,2]");
  EXPECT_EQ(other->status, 404);
  EXPECT_FALSE(other->ok());
  EXPECT_EQ(http.requests(),
            (std::vector<std::string>{"https://ads.example/list.json", "https://ads.example/pic.png"}));
}

TEST(TableHttpTest, NoDefaultMeansError) {
  MainQueue queue;
  TableHttp http(queue.poster());
  std::optional<HttpResponse> got;
  http.getText("https://nowhere.example/", [&](HttpResponse r) { got = std::move(r); });
  queue.runPending();
  ASSERT_TRUE(got);
  EXPECT_FALSE(got->ok());
  EXPECT_FALSE(got->error.empty());
  // Status 0 with an error text means no HTTP answer came at all, unlike a 404.
  EXPECT_EQ(got->status, 0);
}

TEST(TableHttpTest, NoAnswerAfterDestruction) {
  MainQueue queue;
  bool called = false;
  {
    // The inner scope destroys the client while its answer is still queued; `called` lives on, so
    // a late callback would be noticed.
    TableHttp http(queue.poster());
    http.setDefault(response(200, "x"));
    http.getText("https://a.example/", [&](HttpResponse) { called = true; });
  }
  queue.runPending();
  EXPECT_FALSE(called);
}

class CurlHttpTest : public ::testing::Test {
 protected:
  static std::string binaryBody() {
    std::string body;
    // 600 bytes run through all 256 values more than twice, starting with a zero byte, so a body
    // cut at a zero or altered as text would not compare equal.
    for (int i = 0; i < 600; ++i) body += static_cast<char>(i % 256);
    return body;
  }

  // The bodies sit around the 1024-byte cap of smallCap(): exactly 1024, one more, and 4096. The
  // streamed one sends no Content-Length, so only counting the bytes as they arrive can show that
  // it is too big.
  LoopbackServer server{{
      {"/hello", LoopbackServer::ok("hello world")},
      {"/bytes", LoopbackServer::ok(binaryBody())},
      {"/exact-cap", LoopbackServer::ok(std::string(1024, 'c'))},
      {"/big-declared", LoopbackServer::ok(std::string(1025, 'b'))},
      {"/big-streamed", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + std::string(4096, 's')},
      {"/to-file", "HTTP/1.1 302 Found\r\nLocation: file:///etc/passwd\r\nContent-Length: 0\r\n\r\n"},
      {"/to-hello", "HTTP/1.1 302 Found\r\nLocation: /hello\r\nContent-Length: 0\r\n\r\n"},
  }};
  MainQueue queue;
  Log log;

  CurlHttp::Options smallCap() {
    CurlHttp::Options options;
    options.maxBodyBytes = 1024;
    return options;
  }

  HttpResponse fetch(CurlHttp& http, const std::string& url, bool bytes = false) {
    std::optional<HttpResponse> got;
    auto done = [&](HttpResponse r) { got = std::move(r); };
    if (bytes) {
      http.getBytes(url, done);
    } else {
      http.getText(url, done);
    }
    // Nothing has drained the queue yet, so a value here would mean the callback bypassed it.
    EXPECT_FALSE(got) << "answered inside the call";
    EXPECT_TRUE(queue.runUntil([&] { return got.has_value(); })) << url;
    // After a timeout the default response lets the caller's own checks run on instead of reading
    // an empty optional.
    return got.value_or(HttpResponse{});
  }
};

TEST_F(CurlHttpTest, FetchesTextAndBytes) {
  CurlHttp http(queue.poster(), log, smallCap());
  HttpResponse hello = fetch(http, server.url("/hello"));
  EXPECT_TRUE(hello.ok()) << hello.error;
  EXPECT_EQ(hello.body, "hello world");

  HttpResponse bytes = fetch(http, server.url("/bytes"), true);
  EXPECT_TRUE(bytes.ok()) << bytes.error;
  EXPECT_EQ(bytes.body, binaryBody());

  HttpResponse redirected = fetch(http, server.url("/to-hello"));
  EXPECT_EQ(redirected.body, "hello world");

  HttpResponse exact = fetch(http, server.url("/exact-cap"));
  EXPECT_TRUE(exact.ok()) << "a body of exactly the cap is fine: " << exact.error;
}

TEST_F(CurlHttpTest, ErrorStatusIsNotOk) {
  CurlHttp http(queue.poster(), log);
  HttpResponse missing = fetch(http, server.url("/missing"));
  EXPECT_EQ(missing.status, 404);
  // A 404 is a complete HTTP answer, so `error` stays empty and the status alone makes ok() false.
  EXPECT_TRUE(missing.error.empty());
  EXPECT_FALSE(missing.ok());
}

TEST_F(CurlHttpTest, BodiesAboveTheCapFail) {
  CurlHttp http(queue.poster(), log, smallCap());
  for (const char* path : {"/big-declared", "/big-streamed"}) {
    HttpResponse big = fetch(http, server.url(path));
    EXPECT_FALSE(big.ok()) << path;
    EXPECT_NE(big.error.find("larger than 1024"), std::string::npos) << path << ": " << big.error;
    // The part received before the cap was hit must not be handed over as if it were the body.
    EXPECT_TRUE(big.body.empty()) << path;
  }
}

TEST_F(CurlHttpTest, OnlyHttpSchemesFetched) {
  CurlHttp http(queue.poster(), log);
  for (const char* url :
       {"file:///etc/passwd", "ftp://127.0.0.1/x", "gopher://127.0.0.1/", "FILE:///etc/hosts"}) {
    HttpResponse refused = fetch(http, url);
    EXPECT_FALSE(refused.ok()) << url;
    EXPECT_FALSE(refused.error.empty()) << url;
    EXPECT_TRUE(refused.body.empty()) << url;
  }
  // The first address is plain http, so checking only the requested URL would let this through;
  // the redirect's target must be refused too.
  HttpResponse redirected = fetch(http, server.url("/to-file"));
  EXPECT_FALSE(redirected.ok());
  EXPECT_EQ(redirected.body.find("root:"), std::string::npos);
}

TEST_F(CurlHttpTest, UnreachableServerReportsError) {
  int port = 0;
  {
    // Starting a server and destroying it yields a port that was just free, where a connection
    // should now be refused.
    LoopbackServer closed({});
    port = std::stoi(closed.url("").substr(std::string("http://127.0.0.1:").size()));
  }
  CurlHttp http(queue.poster(), log);
  HttpResponse refused = fetch(http, "http://127.0.0.1:" + std::to_string(port) + "/x?token=abcdef");
  EXPECT_EQ(refused.status, 0);
  EXPECT_FALSE(refused.error.empty());
  EXPECT_TRUE(log.contains("http: GET"));
  EXPECT_FALSE(log.contains("token=abcdef")) << "the query stays out of the log";
}

// An answer already queued on the main thread, a refusal queued the same way
// and a transfer still waiting for its server are all dropped with the Http.
TEST_F(CurlHttpTest, NoCallbackAfterDestruction) {
  bool called = false;
  {
    CurlHttp http(queue.poster(), log);
    http.getText(server.url("/hello"), [&](HttpResponse) { called = true; });
    // Without this wait the transfer might still be running when the client goes, and the count of
    // two below would depend on timing.
    ASSERT_TRUE(queue.waitForQueued(1));
    http.getText("file:///etc/passwd", [&](HttpResponse) { called = true; });
    http.getText(server.url("/hold"), [&](HttpResponse) { called = true; });
  }
  // The queued answer and the queued refusal still run as calls but must not reach their
  // callbacks; the held transfer posts nothing.
  EXPECT_EQ(queue.runPending(), 2u);
  EXPECT_FALSE(called);
}

}  // namespace
}  // namespace engine
