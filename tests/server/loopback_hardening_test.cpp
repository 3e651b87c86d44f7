// A hostile or overloading client against a real ludo-server process: descriptor exhaustion, the
// connection cap, the authentication deadline, and the other limits a public server needs.
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "loopback_support.h"

namespace server::test {
namespace {

// A plain TCP connection that sends nothing; the kernel completes it whether or not the server
// accepts it.
class SilentConnection {
 public:
  // The constructor uses EXPECT because an ASSERT returns from the enclosing function, which
  // GoogleTest does not support in a constructor. The port and address go into the structure in
  // network byte order.
  explicit SilentConnection(unsigned short port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(fd_, reinterpret_cast<const sockaddr*>(&to), sizeof to), 0);
  }
  ~SilentConnection() { ::close(fd_); }
  // The object owns its descriptor, and a copy would close the same number twice, possibly hitting
  // a descriptor opened in between.
  SilentConnection(const SilentConnection&) = delete;
  SilentConnection& operator=(const SilentConnection&) = delete;

 private:
  int fd_;
};

// CPU seconds the process has used so far.
double cpuSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The second field is the command name in parentheses, which may itself hold spaces or a closing
  // parenthesis. Parsing therefore starts after the last one, skipping it and the space, so the
  // first word read is field 3.
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  long ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14 || i == 15) ticks += std::stol(field);  // utime, stime
  }
  // The kernel reports clock ticks; at 100 ticks a second, 30 ticks come to 0.3 seconds.
  return static_cast<double>(ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// Counts matching lines, not matches: a line holding the text twice adds one.
std::size_t linesWith(ServerProcess& server, const std::string& needle) {
  std::size_t n = 0;
  for (const std::string& line : server.lines()) n += line.find(needle) != std::string::npos ? 1 : 0;
  return n;
}

// Gives an empty string when the answer has no error member, so comparing a successful answer with
// an expected code fails the check instead of throwing.
std::string errorCode(const HttpAnswer& a) {
  const auto* error = a.body.if_contains("error");
  return error != nullptr ? std::string(error->at("code").as_string()) : "";
}

// ---- descriptors and the connection cap

TEST(LoopbackOverload, ConnectionsBeyondTheCapAreAnsweredServerFull) {
  ServerProcess server({"--max-connections", "3"});
  std::vector<std::unique_ptr<WsClient>> held;
  // These three WebSocket clients use up the whole cap, so the HTTP call that follows is the
  // fourth connection.
  for (int i = 0; i < 3; ++i) held.push_back(std::make_unique<WsClient>(server.port(), "/backend"));
  const HttpAnswer refused = backendCall(server.port(), "LoginWithCustomID", {{"customId", "cap-a"}});
  EXPECT_EQ(refused.status, 503u);
  EXPECT_EQ(errorCode(refused), "SERVER_FULL");
  // Destroying one client frees one place; the same sign-in that was refused must now succeed.
  held.pop_back();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the server hears of the close
  const HttpAnswer admitted = backendCall(server.port(), "LoginWithCustomID", {{"customId", "cap-a"}});
  EXPECT_EQ(admitted.status, 200u);
  EXPECT_EQ(admitted.body.at("ok"), true);
}

// With the cap left to the descriptor limit, clients past it are refused cleanly: the server never
// runs out of descriptors.
TEST(LoopbackOverload, TheDefaultCapStaysBelowTheDescriptorLimit) {
  ServerProcess server({}, 128);
  std::vector<std::unique_ptr<WsClient>> held;
  // No cap is given, so for the next call to be refused the server must have chosen one of at most
  // 64 under a limit of 128. The rest is room for the descriptors it needs besides its clients.
  for (int i = 0; i < 64; ++i) held.push_back(std::make_unique<WsClient>(server.port(), "/backend"));
  const HttpAnswer refused = backendCall(server.port(), "LoginWithCustomID", {{"customId", "cap-b"}});
  EXPECT_EQ(errorCode(refused), "SERVER_FULL");
  EXPECT_EQ(linesWith(server, "cannot accept"), 0u);
}

// Out of descriptors (the cap set above the limit), the server pauses accepting instead of
// spinning, writes a line now and then, and lets clients in again once descriptors are free.
TEST(LoopbackOverload, OutOfDescriptorsPausesAcceptingQuietly) {
  ServerProcess server({"--max-connections", "100000"}, 48);
  std::vector<std::unique_ptr<SilentConnection>> flood;
  // With 48 descriptors the server cannot accept 80 connections. Those left over are completed by
  // the kernel and stay pending, so the listening socket remains readable the whole time, which is
  // what would make a plain accept loop spin.
  for (int i = 0; i < 80; ++i) flood.push_back(std::make_unique<SilentConnection>(server.port()));
  // Lets the server reach its limit first, so that the CPU sample covers the paused state and not
  // the work of accepting.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const double before = cpuSeconds(server.pid());
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  // A loop retrying accept without a pause would use close to a full second of CPU in this
  // one-second window; 0.3 leaves room for ordinary timers and slow machines.
  EXPECT_LT(cpuSeconds(server.pid()) - before, 0.3);
  // Exactly one line after more than a second out of descriptors: the condition is reported, but
  // not once for each failed attempt.
  EXPECT_EQ(linesWith(server, "out of file descriptors"), 1u);
  // Closes all 80 client ends. The server then has to notice the closes, release its descriptors
  // and resume accepting before the sign-in below.
  flood.clear();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const HttpAnswer admitted = backendCall(server.port(), "LoginWithCustomID", {{"customId", "fd-a"}});
  EXPECT_EQ(admitted.body.at("ok"), true);
}

// ---- the authentication deadline

TEST(LoopbackOverload, ARoomsConnectionMustAuthenticateInTime) {
  // The ping timeout is 5 seconds, longer than the 3 second bound checked below, so a close in
  // time can only be the work of the 0.3 second authentication deadline and not of the ping check.
  ServerProcess server({"--auth-deadline", "0.3", "--ping-interval", "0.2", "--ping-timeout", "5"});
  const Player ann = signUp(server.port(), "deadline-ann");
  WsClient silent(server.port(), "/rooms");
  WsClient chat(server.port(), "/chat");
  WsClient signedIn(server.port(), "/rooms");
  ASSERT_TRUE(signedIn.call("Authenticate", auth(ann)).ok);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(silent.awaitClose().code, websocket::close_code::policy_error);
  EXPECT_EQ(chat.awaitClose().code, websocket::close_code::policy_error);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  EXPECT_TRUE(signedIn.call("JoinLobby").ok);  // past the deadline, and authenticated
  // A backend connection has no Authenticate: each request carries its session.
  WsClient backend(server.port(), "/backend");
  // Half a second is past the 0.3 second deadline, so a backend connection wrongly held to it
  // would be gone by the next call.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_TRUE(backend.call("LoginWithCustomID", {{"customId", "deadline-bob"}}).ok);
}

// ---- password hashing off the backend's thread

// One hashing thread and 64 e-mail sign-ins queued for it: a guest sign-in and a data read are
// answered before the queue has drained.
TEST(LoopbackOverload, OtherBackendCallsAreAnsweredWhileSignInsQueue) {
  // The queue holds 100, more than the 64 sign-ins, so none of them is refused as busy and each
  // can expect an ok answer.
  ServerProcess server({"--hash-threads", "1", "--hash-queue", "100"});
  const auto registered =
      backendCall(server.port(), "RegisterWithEmail", {{"email", "queue@example.com"}, {"password", "right-one"}});
  ASSERT_EQ(registered.body.at("ok"), true) << json::serialize(registered.body);
  std::atomic<int> done{0};
  std::vector<std::thread> crowd;
  for (int i = 0; i < 64; ++i) {
    crowd.emplace_back([&] {
      const auto a =
          backendCall(server.port(), "LoginWithEmail", {{"email", "queue@example.com"}, {"password", "right-one"}});
      EXPECT_EQ(a.body.at("ok"), true) << json::serialize(a.body);
      ++done;
    });
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the crowd is queued
  const Player guest = signUp(server.port(), "queue-guest");
  const auto data = backendCall(server.port(), "GetUserData", {}, guest.ticket);
  EXPECT_EQ(data.body.at("ok"), true);
  // Had the guest's calls waited behind the queue, all 64 sign-ins would be done by now. The check
  // relies on one thread needing longer for 64 hashes than the 200 ms sleep and the guest's calls
  // together.
  EXPECT_LT(done.load(), 64);
  // The threads refer to locals of this test and must be joined before it returns. That is why the
  // checks since they started are EXPECTs: an early return would destroy joinable threads and
  // terminate the process.
  for (std::thread& t : crowd) t.join();
}

TEST(LoopbackOverload, AFullHashingQueueAnswersServerBusy) {
  // One registration being hashed and two waiting make three held at a time, so twelve arriving
  // together overflow the queue. How many are refused depends on timing, hence the check for more
  // than zero.
  ServerProcess server({"--hash-threads", "1", "--hash-queue", "2"});
  std::atomic<int> busy{0};
  std::vector<std::thread> crowd;
  for (int i = 0; i < 12; ++i) {
    // The index is captured by value because the loop changes it while the thread is starting. It
    // gives each registration its own address, so none fails as a duplicate.
    crowd.emplace_back([&, i] {
      const auto a = backendCall(server.port(), "RegisterWithEmail",
                                 {{"email", "busy" + std::to_string(i) + "@example.com"}, {"password", "right-one"}});
      if (errorCode(a) == "SERVER_BUSY") ++busy;
    });
  }
  for (std::thread& t : crowd) t.join();
  EXPECT_GT(busy.load(), 0);
}

// ---- limits per address and per connection

TEST(LoopbackOverload, NewAccountsPerAddressAreLimited) {
  // Each new custom ID creates an account, so three sign-ups use up the burst and the fourth, from
  // the same address, is refused.
  ServerProcess server({"--address-account-burst", "3"});
  for (int i = 0; i < 3; ++i) signUp(server.port(), "many-" + std::to_string(i));
  const auto refused = backendCall(server.port(), "LoginWithCustomID", {{"customId", "many-3"}});
  EXPECT_EQ(errorCode(refused), "RATE_LIMITED");
}

TEST(LoopbackOverload, FailedSignInsFromOneAddressAreLimited) {
  // The limit without the address prefix is raised to 100 so that it cannot be what refuses. Every
  // guess also names a different e-mail, which leaves the client's address as the one thing the
  // failures share.
  ServerProcess server({"--address-sign-in-free-failures", "3", "--sign-in-free-failures", "100"});
  for (int i = 0; i < 3; ++i) {
    const auto a = backendCall(server.port(), "LoginWithEmail",
                               {{"email", "guess" + std::to_string(i) + "@example.com"}, {"password", "nope"}});
    EXPECT_EQ(errorCode(a), "INVALID_EMAIL_OR_PASSWORD");
  }
  // The fourth failure is the first beyond the three free ones. Its own answer is left unchecked;
  // what matters is that the fifth attempt is turned away.
  backendCall(server.port(), "LoginWithEmail", {{"email", "guess3@example.com"}, {"password", "nope"}});
  const auto a = backendCall(server.port(), "LoginWithEmail", {{"email", "guess4@example.com"}, {"password", "nope"}});
  EXPECT_EQ(errorCode(a), "TOO_MANY_ATTEMPTS");
}

// A client raising events far past its rate is answered RATE_LIMITED and then dropped; its partner
// hears no more than the rate lets through.
TEST(LoopbackOverload, ARoomFlooderIsSlowedThenDropped) {
  ServerProcess server({"--room-message-rate", "20", "--room-message-burst", "50"});
  const Player ann = signUp(server.port(), "flood-ann");
  const Player bob = signUp(server.port(), "flood-bob");
  WsClient a(server.port(), "/rooms");
  WsClient b(server.port(), "/rooms");
  ASSERT_TRUE(a.call("Authenticate", auth(ann)).ok);
  ASSERT_TRUE(b.call("Authenticate", auth(bob)).ok);
  ASSERT_TRUE(a.call("CreateRoom", {{"name", "flood"}}).ok);
  ASSERT_TRUE(b.call("JoinRoom", {{"name", "flood"}}).ok);
  boost::system::error_code ec;
  // Frames are written straight to the stream, without waiting for answers, so they arrive far
  // faster than 20 a second. Once the server drops the connection a write fails, and the error
  // ends the loop before 2000.
  for (int i = 0; i < 2000 && !ec; ++i) {
    const std::string frame = protocol::encodeRequest({"RaiseEvent", 0, {{"code", 50}, {"content", i}}, {}});
    b.stream().write(asio::buffer(frame), ec);
  }
  const auto limited = b.unsolicited();
  ASSERT_TRUE(limited);
  EXPECT_EQ(limited->code, "RATE_LIMITED");
  EXPECT_EQ(b.awaitClose().code, websocket::close_code::policy_error);
  int heard = 0;
  // Reads ann's side until bob is reported gone. That push follows the last event relayed from
  // him, so the count is complete by then.
  while (auto f = a.next()) {
    const auto* p = std::get_if<protocol::Push>(&*f);
    if (p != nullptr && p->ev == "Event") ++heard;
    if (p != nullptr && p->ev == "PlayerLeft") break;
  }
  // Of up to 2000 events sent, the burst of 50 plus 20 a second would need 7.5 seconds of flooding
  // to let 200 through, and bob is dropped long before that.
  EXPECT_LT(heard, 200);
  EXPECT_GE(heard, 40);  // the burst, less what signing in and joining took
}

// ---- close frames, names

// A masked close frame with the payload given (code and reason bytes).
std::string closeFrame(const std::string& payload) {
  // The first byte is the final-fragment bit with opcode 8, the second the mask bit with the
  // length. A payload of 5 bytes, a code and "bye", gives 0x85. The payload must stay within 125
  // bytes, the most a control frame may carry and the largest length that fits here.
  std::string out{static_cast<char>(0x88), static_cast<char>(0x80 | payload.size())};
  // WebSocket requires client frames to be masked, and any key will do. Payload byte i is XORed
  // with key byte i % 4, which the server undoes with the same operation.
  const char key[4] = {9, 8, 7, 6};
  out.append(key, 4);
  for (std::size_t i = 0; i < payload.size(); ++i) out.push_back(static_cast<char>(payload[i] ^ key[i % 4]));
  return out;
}

// The code goes first, high byte before low: 1000 is 0x03E8 and becomes the bytes 3 and 232. An
// empty reason leaves just these two bytes.
std::string closePayload(int code, const std::string& reason) {
  return std::string{static_cast<char>(code >> 8), static_cast<char>(code & 0xff)} + reason;
}

// The close code the server answers a client's close frame with, read off the raw socket.
int closeAnswerTo(unsigned short port, const std::string& payload) {
  WsClient client(port, "/backend");
  // The client performs the upgrade, then the frame goes out on the TCP socket beneath it. This
  // way the WebSocket library neither checks the payload on sending nor interprets the server's
  // answer.
  auto& socket = client.stream().next_layer();
  asio::write(socket, asio::buffer(closeFrame(payload)));
  std::string bytes;
  char buf[256];
  boost::system::error_code ec;
  // TCP may deliver the answer in pieces, so reading goes on until the four bytes needed are
  // there: two of header and two of code. If the server closes first, the error ends the loop.
  while (bytes.size() < 4 && !ec) {
    const std::size_t n = socket.read_some(asio::buffer(buf), ec);
    bytes.append(buf, n);
  }
  // A short answer or a frame other than a close gives -1, which equals no expected code and so
  // fails the case.
  if (bytes.size() < 4 || static_cast<unsigned char>(bytes[0]) != 0x88) return -1;
  // Server frames are unmasked, so the code follows the two header bytes directly. The casts keep
  // a byte such as 0xE8 from turning negative where char is signed; 3 and 0xE8 then give 1000.
  return (static_cast<unsigned char>(bytes[2]) << 8) | static_cast<unsigned char>(bytes[3]);
}

TEST(LoopbackProtocol, CloseFramesAreAnsweredByTheRules) {
  ServerProcess server({});
  struct Case {
    std::string payload;
    int answer;
  };
  const Case cases[] = {
      {closePayload(1000, "bye"), 1000},
      {"", 1000},                                  // no code: a normal close
      {closePayload(4001, ""), 4001},              // an application's code is echoed
      {closePayload(999, ""), 1002},               // below the defined range
      {closePayload(1005, ""), 1002},              // never sent on the wire
      {closePayload(1016, ""), 1002},              // not defined
      {closePayload(5000, ""), 1002},              // past the range
      {closePayload(1000, "\xff\xfe"), 1007},      // a reason that is not UTF-8
      {closePayload(1000, "\xed\xa0\x80"), 1007},  // a surrogate
      {closePayload(1001, "\xc3\xa9t\xc3\xa9"), 1001},
  };
  // Every case opens its own connection, since a close frame ends the one it is sent on.
  for (const Case& c : cases) EXPECT_EQ(closeAnswerTo(server.port(), c.payload), c.answer) << json::serialize(json::value(c.payload));
}

TEST(LoopbackProtocol, RoomNamesAndNicknamesRefuseControlCharacters) {
  ServerProcess server({});
  const Player ann = signUp(server.port(), "names-ann");
  // The last two are not single bytes below 0x20: they are U+2028, the line separator, and U+0085,
  // a control character from the upper range, both in UTF-8. A check of ASCII bytes alone would
  // let them through.
  for (const char* nickname : {"a\nb", "nul\x01", "esc\x1b[2J", "line\xe2\x80\xa8sep", "c1\xc2\x85"}) {
    WsClient c(server.port(), "/rooms");
    json::object body = auth(ann);
    body["nickname"] = nickname;
    EXPECT_EQ(c.call("Authenticate", body).code, "BAD_BODY") << nickname;
  }
  WsClient c(server.port(), "/rooms");
  json::object body = auth(ann);
  // An accented letter and a star: text outside ASCII is accepted, so the refusals above concern
  // the control characters and separators.
  body["nickname"] = "Ann \xc3\xa9\xe2\x98\x85";
  ASSERT_TRUE(c.call("Authenticate", body).ok);
  // Covers a trailing newline, a tab, DEL at 0x7f and U+2029, the paragraph separator. All are
  // tried on one connection, which must remain usable for the valid name afterwards.
  for (const char* name : {"room\n", "tab\there", "del\x7f", "para\xe2\x80\xa9"}) {
    EXPECT_EQ(c.call("CreateRoom", {{"name", name}}).code, "BAD_BODY") << name;
  }
  EXPECT_TRUE(c.call("CreateRoom", {{"name", "Ann's table \xe2\x98\x85"}}).ok);
}

// Both connections authenticate as the same user, and that is allowed. The refusal comes only at
// the room, so it goes by the user and not by the connection.
TEST(LoopbackProtocol, OneUserJoinsARoomOnce) {
  ServerProcess server({});
  const Player ann = signUp(server.port(), "twice-ann");
  WsClient first(server.port(), "/rooms");
  WsClient second(server.port(), "/rooms");
  ASSERT_TRUE(first.call("Authenticate", auth(ann)).ok);
  ASSERT_TRUE(second.call("Authenticate", auth(ann)).ok);
  ASSERT_TRUE(first.call("CreateRoom", {{"name", "once"}}).ok);
  EXPECT_EQ(second.call("JoinRoom", {{"name", "once"}}).code, "ALREADY_IN_ROOM");
}

// ---- shutdown

// SIGTERM while sign-ins wait for the one hashing thread: every one is answered, then the server
// exits cleanly.
TEST(LoopbackShutdown, SigtermAnswersTheRequestsInFlight) {
  ServerProcess server({"--hash-threads", "1"});
  std::atomic<int> answered{0};
  std::vector<std::thread> inFlight;
  for (int i = 0; i < 4; ++i) {
    inFlight.emplace_back([&, i] {
      const auto a = backendCall(server.port(), "RegisterWithEmail",
                                 {{"email", "drain" + std::to_string(i) + "@example.com"}, {"password", "right-one"}});
      EXPECT_EQ(a.status, 200u);
      EXPECT_EQ(a.body.at("ok"), true) << json::serialize(a.body);
      ++answered;
    });
  }
  // Gives the four requests time to reach the server; one arriving after the signal would not
  // count as in flight.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // The exit status is checked while the client threads are still reading their answers. Joining
  // them first would wait until nothing was in flight and leave the shutdown untested.
  EXPECT_EQ(server.terminate(), 0);
  for (std::thread& t : inFlight) t.join();
  EXPECT_EQ(answered.load(), 4);
}

// ---- operator pages

std::string get(unsigned short port, const std::string& target, unsigned* status = nullptr) {
  asio::io_context io;
  asio::ip::tcp::socket socket(io);
  socket.connect({asio::ip::make_address("127.0.0.1"), port});
  // Limits the wait for data to five seconds, so a server that accepts but never answers fails the
  // test instead of hanging it.
  setReadTimeout(socket, std::chrono::milliseconds(5000));
  http::request<http::string_body> req(http::verb::get, target, 11);
  req.set(http::field::host, "127.0.0.1");
  http::write(socket, req);
  beast::flat_buffer buffer;
  http::response<http::string_body> res;
  http::read(socket, buffer, res);
  if (status != nullptr) *status = res.result_int();
  return res.body();
}

TEST(LoopbackOperator, MetricsAndHealthOnTheMainPort) {
  ServerProcess server({});
  const Player ann = signUp(server.port(), "metrics-ann");
  const Player bob = signUp(server.port(), "metrics-bob");
  WsClient a(server.port(), "/rooms");
  WsClient b(server.port(), "/rooms");
  ASSERT_TRUE(a.call("Authenticate", auth(ann)).ok);
  ASSERT_TRUE(b.call("Authenticate", auth(bob)).ok);
  ASSERT_TRUE(a.call("CreateRoom", {{"name", "metrics"}}).ok);
  ASSERT_TRUE(b.call("JoinRoom", {{"name", "metrics"}}).ok);
  ASSERT_TRUE(a.call("RaiseEvent", {{"code", 50}, {"content", 1}}).ok);
  // Refused on purpose: it produces the single "rooms UNKNOWN_OP" entry looked for in the metrics.
  EXPECT_EQ(b.call("Nope").code, "UNKNOWN_OP");
  unsigned status = 0;
  const std::string metrics = get(server.port(), "/metrics", &status);
  EXPECT_EQ(status, 200u);
  // Most entries end in a newline so that a value is matched whole: without it, "2" would also
  // match "20". The bucket line stops before its value, which varies from run to run. The backend
  // count of 4 comes from the two sign-ups, two requests each.
  for (const char* line : {"ludo_connections{service=\"rooms\"} 2\n", "ludo_rooms 1\n", "ludo_players_in_rooms 2\n",
                           "ludo_events_relayed_total 1\n", "ludo_refusals_total{kind=\"rooms UNKNOWN_OP\"} 1\n",
                           "ludo_hash_queue_length 0\n", "# TYPE ludo_pass_seconds histogram\n",
                           "ludo_backend_request_seconds_count 4\n", "ludo_pass_seconds_bucket{le=\"+Inf\"} "}) {
    EXPECT_NE(metrics.find(line), std::string::npos) << line << "\n" << metrics;
  }
  EXPECT_EQ(get(server.port(), "/healthz", &status), "ok\n");
  EXPECT_EQ(status, 200u);
}

TEST(LoopbackOperator, TheOperatorPagesMoveOrGoBySetting) {
  ServerProcess off({"--operator-listen", "off"});
  unsigned status = 0;
  get(off.port(), "/metrics", &status);
  EXPECT_EQ(status, 404u);

  // Port 0 lets the system pick a free port, so the test has to learn the number from the server's
  // log.
  ServerProcess apart({"--operator-listen", "127.0.0.1:0"});
  const std::string line = apart.waitForLine("operator pages on port");
  ASSERT_FALSE(line.empty());
  // Takes what follows the last space of the line: "operator pages on port 40123" would give
  // 40123.
  const auto operatorPort = static_cast<unsigned short>(std::stoi(line.substr(line.rfind(' ') + 1)));
  get(apart.port(), "/healthz", &status);
  // Once the pages have a listener of their own, the main port no longer serves them.
  EXPECT_EQ(status, 404u);
  EXPECT_EQ(get(operatorPort, "/healthz", &status), "ok\n");
  EXPECT_EQ(status, 200u);
  EXPECT_NE(get(operatorPort, "/metrics").find("ludo_connections"), std::string::npos);
  get(operatorPort, "/backend/LoginWithCustomID", &status);
  // The separation holds the other way too: the operator port does not answer backend operations.
  EXPECT_EQ(status, 404u);
}

}  // namespace
}  // namespace server::test
