#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace server {

struct LoadedSettings;

// Everything ludo-server can be told, from defaults, the data folder's "server.conf", a settings
// file given with --config, and flags, each overriding the one before. Files hold "key=value" lines
// ("#" starts a comment); every key is also a flag, "--key value" or "--key=value".
struct ServerSettings {
  std::filesystem::path dataDir = "data";
  std::string listen = "127.0.0.1";
  unsigned short port = 4747;
  std::string roomAppId = "5d3c0b7e-6f1a-4c2e-9b8d-2a7f4e1c9a01";
  std::string chatAppId = "9a1e4b2c-3d5f-4e6a-8b7c-1d2e3f4a5b60";
  std::string tokenSecret;  // never logged; generated into the data folder when no setting has one
  int tokenLifetimeSeconds = 3600;
  std::size_t maxValueBytes = 10000;
  double pingIntervalSeconds = 10;
  double pingTimeoutSeconds = 30;
  double backgroundTimeoutSeconds = 60;
  std::size_t maxQueuedBytes = 1 << 20;
  int passIntervalMicroseconds = 0;
  std::size_t maxConnections = 0;  // 0: the descriptor limit less a reserve
  double authDeadlineSeconds = 5;
  double drainTimeoutSeconds = 10;
  std::string operatorListen;  // "": the main port; "off"; or address:port
  std::string mailFrom = "no-reply@localhost";
  // The social network's token introspection: empty for no social sign-in. The credential is the
  // server's own at the provider, never logged.
  std::string socialIntrospectionUrl;
  std::string socialClientId;
  std::string socialIntrospectionCredential;
  // The provider's graph, for the players' social friends in their friends lists; empty: none.
  std::string socialGraphUrl;
  // "sqlite" (the file in the data folder) or a postgresql:// address, which may hold a password:
  // never logged
  std::string storage = "sqlite";
  std::size_t storageConnections = 8;
  // Ads: the picture folders served to the game, empty for none (docs/operations.md).
  std::filesystem::path adDir;
  std::filesystem::path houseAdsDir;
  // Several nodes: the Redis they share ("" for a node on its own), this node's name among them
  // ("" for the host name and process id), and the heartbeat that tells the others it is alive.
  std::string redis;  // may hold a password: never logged
  std::string nodeId;
  double heartbeatIntervalSeconds = 1;
  double heartbeatTimeoutSeconds = 5;
  // Password hashing
  std::size_t hashThreads = 0;  // 0: one per core
  std::size_t hashQueue = 256;
  // Limits: rates per second, bursts in actions
  double addressRequestRate = 50, addressRequestBurst = 200;
  double addressAccountRate = 0.1, addressAccountBurst = 20;
  double addressRecoveryRate = 1.0 / 60, addressRecoveryBurst = 5;
  double accountRecoveryRate = 1.0 / 60, accountRecoveryBurst = 3;
  int signInFreeFailures = 5, signInLockAfter = 10;
  int addressSignInFreeFailures = 20, addressSignInLockAfter = 100;
  double signInLockSeconds = 900;
  double roomMessageRate = 20, roomMessageBurst = 200;

  // Reads args (without the program name), then the files they name; reads nothing from disk but
  // settings files.
  static LoadedSettings load(std::span<const std::string_view> args);
  // The --help text.
  static std::string usage();

  // Gives the settings a token secret when none is set: reuses nothing, generates 256 random bits,
  // and appends them to the data folder's server.conf (mode 0600). True with a note for the log
  // when one was generated; false with an error when it could not be stored.
  bool ensureTokenSecret(std::string* note, std::string* error);
  std::filesystem::path dataSettingsFile() const { return dataDir / "server.conf"; }
};

// The outcome of reading the command line and the files it leads to.
struct LoadedSettings {
  std::optional<ServerSettings> settings;  // absent on error or --help
  bool help = false;
  std::string error;  // one line, e.g. "server.conf:3: unknown setting \"prt\""
};

}  // namespace server
