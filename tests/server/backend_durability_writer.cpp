// Runs the backend over the storage a ludo-server setting names ("sqlite": the file in <dataDir>;
// or a postgresql:// address) and writes user data as fast as it can:
// write i stores the key "w<i>" with the value "<i>" for the custom id "durability". Each write
// the backend acknowledged is printed as "<i>" on its own line, flushed at once, so whoever
// kills this process knows which writes a client would have seen confirmed.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "server/backend/backend_core.h"
#include "server/storage/storage_opener.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s <data dir> <number of writes> <storage>\n", argv[0]);
    return 2;
  }
  const int writes = std::atoi(argv[2]);
  const auto storage = server::openStorage(argv[3], argv[1], 1);
  server::BackendCore::Options options;
  options.dataDir = argv[1];
  options.tokenSecret = "durability-test-secret";
  server::BackendCore backend(*storage, options);

  const auto signIn = backend.call("LoginWithCustomID", {{"customId", "durability"}}, "");
  if (!signIn.ok) {
    std::fprintf(stderr, "sign-in failed: %s\n", signIn.message.c_str());
    return 1;
  }
  const std::string ticket(signIn.body.at("sessionTicket").as_string());
  for (int i = 0; i < writes; ++i) {
    const std::string n = std::to_string(i);
    const auto reply = backend.call("UpdateUserData", {{"data", {{"w" + n, n}}}}, ticket);
    if (!reply.ok) {
      std::fprintf(stderr, "write %d failed: %s\n", i, reply.message.c_str());
      return 1;
    }
    std::printf("%d\n", i);
    std::fflush(stdout);
  }
  return 0;
}
