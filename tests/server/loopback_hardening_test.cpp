// A hostile or overloading client against a real ludo-server process: descriptor exhaustion, the
// connection cap, the authentication deadline, and the other limits a public server needs.
#include <netinet/in.h>
#include <sys/socket.h>

#include <fstream>
#include <thread>

#include "loopback_support.h"

namespace server::test {
namespace {

constexpr const char* kRoomApp = "5d3c0b7e-6f1a-4c2e-9b8d-2a7f4e1c9a01";

// A plain TCP connection that sends nothing; the kernel completes it whether or not the server
// accepts it.
class SilentConnection {
 public:
  explicit SilentConnection(unsigned short port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(fd_, reinterpret_cast<const sockaddr*>(&to), sizeof to), 0);
  }
  ~SilentConnection() { ::close(fd_); }
  SilentConnection(const SilentConnection&) = delete;
  SilentConnection& operator=(const SilentConnection&) = delete;

 private:
  int fd_;
};

// CPU seconds the process has used so far.
double cpuSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  long ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14 || i == 15) ticks += std::stol(field);  // utime, stime
  }
  return static_cast<double>(ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

std::size_t linesWith(ServerProcess& server, const std::string& needle) {
  std::size_t n = 0;
  for (const std::string& line : server.lines()) n += line.find(needle) != std::string::npos ? 1 : 0;
  return n;
}

std::string errorCode(const HttpAnswer& a) {
  const auto* error = a.body.if_contains("error");
  return error != nullptr ? std::string(error->at("code").as_string()) : "";
}

struct Player {
  std::string id;
  std::string ticket;
  std::string token;
};

Player signUp(unsigned short port, const std::string& customId) {
  const HttpAnswer login = backendCall(port, "LoginWithCustomID", {{"customId", customId}});
  EXPECT_EQ(login.body.at("ok"), true) << json::serialize(login.body);
  const json::object& body = login.body.at("body").as_object();
  Player p{
      std::string(body.at("playerId").as_string()), std::string(body.at("sessionTicket").as_string()), {}};
  const HttpAnswer token = backendCall(port, "GetRoomServiceToken", {{"applicationId", kRoomApp}}, p.ticket);
  EXPECT_EQ(token.body.at("ok"), true) << json::serialize(token.body);
  p.token = std::string(token.body.at("body").at("token").as_string());
  return p;
}

json::object auth(const Player& p) {
  return {{"appId", kRoomApp},
          {"gameVersion", "1.0"},
          {"userId", p.id},
          {"username", p.id},
          {"Token", p.token}};
}

// ---- descriptors and the connection cap

TEST(LoopbackOverload, ConnectionsBeyondTheCapAreAnsweredServerFull) {
  ServerProcess server({"--max-connections", "3"});
  std::vector<std::unique_ptr<WsClient>> held;
  for (int i = 0; i < 3; ++i) held.push_back(std::make_unique<WsClient>(server.port(), "/backend"));
  const HttpAnswer refused = backendCall(server.port(), "LoginWithCustomID", {{"customId", "cap-a"}});
  EXPECT_EQ(refused.status, 503u);
  EXPECT_EQ(errorCode(refused), "SERVER_FULL");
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
  for (int i = 0; i < 80; ++i) flood.push_back(std::make_unique<SilentConnection>(server.port()));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const double before = cpuSeconds(server.pid());
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  EXPECT_LT(cpuSeconds(server.pid()) - before, 0.3);
  EXPECT_EQ(linesWith(server, "out of file descriptors"), 1u);
  flood.clear();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const HttpAnswer admitted = backendCall(server.port(), "LoginWithCustomID", {{"customId", "fd-a"}});
  EXPECT_EQ(admitted.body.at("ok"), true);
}

// ---- the authentication deadline

TEST(LoopbackOverload, ARoomsConnectionMustAuthenticateInTime) {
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
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_TRUE(backend.call("LoginWithCustomID", {{"customId", "deadline-bob"}}).ok);
}

}  // namespace
}  // namespace server::test
