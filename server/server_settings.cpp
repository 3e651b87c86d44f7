/*
 * Builds the server's settings from one table of keys, each with its help text and a function that
 * checks a text and stores it. Loading gathers key and value pairs from flags and files as plain
 * text, then applies them through the table from the weakest source to the strongest, so a later
 * pair overwrites an earlier one. Flags, files and the usage text share the table, so a new entry
 * is known to them all at once. Errors travel as strings, with an empty string for success. A
 * separate step makes a token secret when none is set and appends it to the data folder's settings
 * file, where the next load finds it.
 */
#include "server/server_settings.h"

#include <fcntl.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <vector>
#include <charconv>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "server/storage/storage.h"

namespace server {
namespace {

// One setting: its key, help text, and how a text becomes its value (an error text, or empty).
struct Key {
  // A view, so it must point at text that outlives the table; the entries use string literals. The
  // help text is an owned string because some of it is put together at run time.
  std::string_view name;
  std::string help;
  std::function<std::string(ServerSettings&, std::string_view)> set;
};

// The whole text must be the number: from_chars skips no leading spaces and takes no plus sign,
// and the comparison of end refuses leftovers, as in "10s". Both bounds are themselves allowed. On
// failure out keeps its earlier value and the message names the range.
template <class T>
std::string parseNumber(std::string_view text, T lo, T hi, T& out) {
  T value{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < lo || value > hi) {
    std::ostringstream why;
    why << "must be a number from " << lo << " to " << hi;
    return why.str();
  }
  out = value;
  return {};
}

// A stream prints 0.5 as "0.5", where std::to_string would give "0.500000" in the help text.
std::string defaultText(double value) {
  std::ostringstream text;
  text << value;
  return text.str();
}

// With a minimum of 1 this refuses just the empty text. On failure out keeps its earlier value.
std::string parseText(std::string_view text, std::size_t minLen, std::string& out) {
  if (text.size() < minLen) return "must have at least " + std::to_string(minLen) + " characters";
  out = text;
  return {};
}

// https, or http to the loopback host only: the provider sees the players' tokens.
std::string parseProviderUrl(std::string_view text, std::string& out) {
  const auto loopback = [&](std::string_view host) {
    const std::string_view rest = text.substr(7);
    return rest.substr(0, host.size()) == host &&
           (rest.size() == host.size() || rest[host.size()] == ':' || rest[host.size()] == '/');
  };
  const bool https = text.substr(0, 8) == "https://" && text.size() > 8;
  const bool local = text.substr(0, 7) == "http://" && (loopback("127.0.0.1") || loopback("localhost") || loopback("[::1]"));
  // An empty text passes and is stored, so a stronger source can clear an address that a weaker
  // one set.
  if (!text.empty() && !https && !local) return "must be an https address, or http to 127.0.0.1, localhost or [::1]";
  out = text;
  return {};
}

// A rate per second; 0 turns its limit off.
Key rate(std::string_view name, std::string_view what, double ServerSettings::*field) {
  // The default shown is read from a freshly built ServerSettings, so the help text follows the
  // field's initializer without a second copy to maintain. The member pointer lets one function
  // serve every rate: it picks the field both here and in the setter.
  return {name, std::string(what) + ", 0 for no limit (default " + defaultText(ServerSettings{}.*field) + ")",
          [field](ServerSettings& s, std::string_view v) {
            return parseNumber(v, 0.0, 1e6, s.*field);
          }};
}

Key burst(std::string_view name, std::string_view what, double ServerSettings::*field) {
  return {name, std::string(what) + " (default " + defaultText(ServerSettings{}.*field) + ")", [field](ServerSettings& s, std::string_view v) {
            // The range starts at 1, not at 0 as for a rate, so a burst cannot be set to zero.
            return parseNumber(v, 1.0, 1e6, s.*field);
          }};
}

Key count(std::string_view name, std::string_view what, int ServerSettings::*field) {
  return {name, std::string(what) + " (default " + std::to_string(ServerSettings{}.*field) + ")", [field](ServerSettings& s, std::string_view v) {
            // The bounds are int literals to match the int field; all three must agree for T to be
            // deduced.
            return parseNumber(v, 1, 1000000, s.*field);
          }};
}

const std::vector<Key>& keys() {
  // Built on the first call and constant afterwards, so the pointers findKey hands out stay valid
  // for the rest of the run. The order of the entries is the order in which the usage text lists
  // them.
  static const std::vector<Key> kKeys{{
      {"data", "folder of the database, mail outbox and server.conf (default data)",
       [](ServerSettings& s, std::string_view v) {
         if (v.empty()) return std::string("must not be empty");
         s.dataDir = std::string(v);
         return std::string();
       }},
      {"storage",
       "where accounts and player data live: sqlite (a file in the data folder) or a "
       "postgresql://user@host:port/database address shared by every node (default sqlite)",
       [](ServerSettings& s, std::string_view v) {
         if (v != "sqlite" && !namesPostgres(v)) return std::string("must be sqlite or a postgresql:// address");
         s.storage = std::string(v);
         return std::string();
       }},
      {"storage-connections", "connections to PostgreSQL kept open at most (default 8)",
       [](ServerSettings& s, std::string_view v) {
         // The type is spelled out because the bounds are int literals while the field is a
         // std::size_t, and deducing T from both would not compile.
         return parseNumber<std::size_t>(v, 1, 1000, s.storageConnections);
       }},
      {"redis",
       "redis://[:password@]host:port of the Redis that several nodes share: presence and private "
       "messages across nodes; needs a token-secret every node shares (default none: one node on its own)",
       [](ServerSettings& s, std::string_view v) {
         if (!v.starts_with("redis://")) return std::string("must be a redis://host:port address");
         s.redis = std::string(v);
         return std::string();
       }},
      {"node-id", "this node's name among the nodes sharing a Redis (default the host name and process id)",
       [](ServerSettings& s, std::string_view v) { return parseText(v, 1, s.nodeId); }},
      {"heartbeat-interval", "seconds between a node's heartbeats in Redis (default 1)",
       [](ServerSettings& s, std::string_view v) { return parseNumber(v, 0.05, 60.0, s.heartbeatIntervalSeconds); }},
      {"heartbeat-timeout",
       "seconds without a heartbeat after which the other nodes drop a node's rooms and users (default 5)",
       [](ServerSettings& s, std::string_view v) { return parseNumber(v, 0.1, 600.0, s.heartbeatTimeoutSeconds); }},
      {"listen", "address to listen on (default 127.0.0.1)",
       [](ServerSettings& s, std::string_view v) { return parseText(v, 1, s.listen); }},
      {"port", "port for HTTP and WebSocket, 0 for any free one (default 4747)",
       [](ServerSettings& s, std::string_view v) {
         // A text such as 70000 does not fit an unsigned short, so from_chars itself reports it as
         // out of range; it is refused with the same message as a value outside the bounds.
         return parseNumber<unsigned short>(v, 0, 65535, s.port);
       }},
      {"room-app-id", "application id the room service accepts",
       [](ServerSettings& s, std::string_view v) { return parseText(v, 1, s.roomAppId); }},
      {"chat-app-id", "application id the chat service accepts",
       [](ServerSettings& s, std::string_view v) { return parseText(v, 1, s.chatAppId); }},
      {"token-secret",
       "secret that signs room-service tokens, at least 32 characters (generated when absent)",
       [](ServerSettings& s, std::string_view v) { return parseText(v, 32, s.tokenSecret); }},
      {"token-lifetime", "seconds a room-service token stays valid (default 3600)",
       [](ServerSettings& s, std::string_view v) {
         // The upper bound is 2592000 seconds, which is 30 days.
         return parseNumber(v, 60, 30 * 24 * 3600, s.tokenLifetimeSeconds);
       }},
      {"max-value-bytes", "largest user-data value in bytes (default 10000)",
       [](ServerSettings& s, std::string_view v) {
         return parseNumber<std::size_t>(v, 16, 100000, s.maxValueBytes);
       }},
      {"ping-interval", "seconds of silence before a client is pinged (default 10)",
       [](ServerSettings& s, std::string_view v) {
         return parseNumber(v, 0.1, 3600.0, s.pingIntervalSeconds);
       }},
      {"ping-timeout", "seconds of silence after which a client is dropped (default 30)",
       [](ServerSettings& s, std::string_view v) {
         return parseNumber(v, 0.2, 7200.0, s.pingTimeoutSeconds);
       }},
      {"background-timeout", "seconds a client in the background stays until it sets its own (default 60)",
       [](ServerSettings& s, std::string_view v) {
         return parseNumber(v, 0.0, 3600.0, s.backgroundTimeoutSeconds);
       }},
      {"max-queued-bytes", "bytes queued for a client before it is dropped as not reading (default 1048576)",
       [](ServerSettings& s, std::string_view v) {
         // The upper bound is 1073741824 bytes (1 GiB). It is written as a std::size_t shift to
         // have the field's type.
         return parseNumber<std::size_t>(v, 4096, std::size_t{1} << 30, s.maxQueuedBytes);
       }},
      {"pass-interval",
       "longest a pass over ready clients is held back, in microseconds, while clients become ready "
       "so often that one pass can serve several; saves CPU under heavy load and adds up to that much "
       "latency; 0 never holds a pass back (default 0)",
       [](ServerSettings& s, std::string_view v) {
         return parseNumber(v, 0, 100000, s.passIntervalMicroseconds);
       }},
      {"max-connections",
       "open connections beyond which new ones are answered 503 SERVER_FULL; 0 takes the descriptor "
       "limit less 64 (default 0)",
       [](ServerSettings& s, std::string_view v) {
         return parseNumber<std::size_t>(v, 0, 10000000, s.maxConnections);
       }},
      {"hash-threads", "threads that hash passwords; 0 is one per core (default 0)",
       [](ServerSettings& s, std::string_view v) {
         return parseNumber<std::size_t>(v, 0, 256, s.hashThreads);
       }},
      {"hash-queue",
       "sign-ins waiting for a hashing thread beyond which SERVER_BUSY is answered (default 256)",
       [](ServerSettings& s, std::string_view v) {
         return parseNumber<std::size_t>(v, 1, 100000, s.hashQueue);
       }},
      rate("address-request-rate", "backend requests per second from one address",
           &ServerSettings::addressRequestRate),
      burst("address-request-burst", "backend requests at once from one address",
            &ServerSettings::addressRequestBurst),
      rate("address-account-rate", "new accounts per second from one address",
           &ServerSettings::addressAccountRate),
      burst("address-account-burst", "new accounts at once from one address",
            &ServerSettings::addressAccountBurst),
      rate("address-recovery-rate", "recovery mails per second asked from one address",
           &ServerSettings::addressRecoveryRate),
      burst("address-recovery-burst", "recovery mails at once from one address",
            &ServerSettings::addressRecoveryBurst),
      rate("account-recovery-rate", "recovery mails per second to one account",
           &ServerSettings::accountRecoveryRate),
      burst("account-recovery-burst", "recovery mails at once to one account",
            &ServerSettings::accountRecoveryBurst),
      count("sign-in-free-failures",
            "failed sign-ins of one account before each attempt waits a doubling delay",
            &ServerSettings::signInFreeFailures),
      count("sign-in-lock-after", "failed sign-ins of one account that lock it for sign-in-lock-seconds",
            &ServerSettings::signInLockAfter),
      count("address-sign-in-free-failures", "failed sign-ins from one address before the delays start",
            &ServerSettings::addressSignInFreeFailures),
      count("address-sign-in-lock-after", "failed sign-ins from one address that lock it",
            &ServerSettings::addressSignInLockAfter),
      {"sign-in-lock-seconds", "seconds a lock after failed sign-ins lasts (default 900)",
       [](ServerSettings& s, std::string_view v) {
         return parseNumber(v, 1.0, 86400.0, s.signInLockSeconds);
       }},
      rate("room-message-rate", "messages per second one rooms or chat connection may send",
           &ServerSettings::roomMessageRate),
      burst("room-message-burst", "messages one rooms or chat connection may send at once",
            &ServerSettings::roomMessageBurst),
      {"ad-dir", "folder of ad creatives served at /ads/ (creatives.txt and pictures; default none)",
       [](ServerSettings& s, std::string_view v) {
         s.adDir = std::string(v);
         return std::string();
       }},
      {"house-ads-dir", "folder of the house ad served at /ServerVarnok/ (house-ad.txt, Android_PNG/; default none)",
       [](ServerSettings& s, std::string_view v) {
         s.houseAdsDir = std::string(v);
         return std::string();
       }},
      {"mail-from", "sender address of recovery mails (default no-reply@localhost)",
       [](ServerSettings& s, std::string_view v) { return parseText(v, 3, s.mailFrom); }},
      {"social-introspection-url",
       "the social provider's token introspection (https, or http to loopback); empty: no social sign-in",
       [](ServerSettings& s, std::string_view v) { return parseProviderUrl(v, s.socialIntrospectionUrl); }},
      {"social-graph-url", "the social provider's graph, for the social friends in friends lists (https, or http to loopback)",
       [](ServerSettings& s, std::string_view v) { return parseProviderUrl(v, s.socialGraphUrl); }},
      {"social-client-id", "the game's client id at the social provider",
       [](ServerSettings& s, std::string_view v) { return parseText(v, 1, s.socialClientId); }},
      {"social-introspection-secret", "the server's credential at the introspection endpoint (never logged)",
       [](ServerSettings& s, std::string_view v) { return parseText(v, 1, s.socialIntrospectionCredential); }},
      {"operator-listen",
       "where GET /metrics and GET /healthz are served: empty for the main port, off, or address:port "
       "(default empty)",
       [](ServerSettings& s, std::string_view v) {
         s.operatorListen = std::string(v);
         return std::string();
       }},
      {"drain-timeout", "seconds a stop waits for HTTP requests in flight to be answered (default 10)",
       [](ServerSettings& s, std::string_view v) {
         return parseNumber(v, 0.0, 600.0, s.drainTimeoutSeconds);
       }},
      {"auth-deadline",
       "seconds a rooms or chat connection has to authenticate after its upgrade (default 5)",
       [](ServerSettings& s, std::string_view v) {
         return parseNumber(v, 0.1, 600.0, s.authDeadlineSeconds);
       }},
  }};
  return kKeys;
}

// Null means an unknown key. config and help are not in the table, since load handles those flags
// itself; a settings file that contains config= is therefore refused as having an unknown setting.
const Key* findKey(std::string_view name) {
  for (const Key& k : keys()) {
    if (k.name == name) return &k;
  }
  return nullptr;
}

using Pairs = std::vector<std::pair<std::string, std::string>>;  // key, value in order

// The carriage return is stripped at the end so that files with CRLF line endings read the same as
// others. The result is a view into s and lives no longer than the text behind it.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The key=value lines of a settings file, or an error naming file and line.
std::string readFile(const std::filesystem::path& file, Pairs& out) {
  std::ifstream in(file);
  if (!in) return file.string() + ": cannot be read";
  std::string line;
  // number advances for blank and comment lines too, so the line in an error message matches what
  // an editor shows.
  for (int number = 1; std::getline(in, line); ++number) {
    const std::string_view text = trim(line);
    // A # starts a comment only as the first character after leading blanks; further along it
    // belongs to the value.
    if (text.empty() || text.front() == '#') continue;
    // The first = splits the line, so a value may hold more of them: token-secret=ab=cd gives the
    // value "ab=cd".
    const std::size_t eq = text.find('=');
    const std::string where = file.string() + ":" + std::to_string(number) + ": ";
    if (eq == std::string_view::npos) return where + "expected key=value";
    const std::string_view key = trim(text.substr(0, eq));
    // Refusing unknown keys here is what lets apply use the result of findKey without a null
    // check.
    if (findKey(key) == nullptr) return where + "unknown setting \"" + std::string(key) + "\"";
    // The pair takes copies, because key and value are views into line, which the next getline
    // overwrites.
    out.emplace_back(key, trim(text.substr(eq + 1)));
  }
  return {};
}

// Every key must already be known to findKey, which readFile and load see to when they collect the
// pairs. Pairs are applied in order, so port=5000 followed by port=6000 leaves 6000. It stops at
// the first refused value, with the earlier ones already stored in s; load then gives up on the
// whole result.
std::string apply(ServerSettings& s, const Pairs& pairs, std::string_view origin) {
  for (const auto& [key, value] : pairs) {
    const std::string why = findKey(key)->set(s, value);
    if (!why.empty()) return std::string(origin) + key + ": " + why;
  }
  return {};
}

}  // namespace

LoadedSettings ServerSettings::load(std::span<const std::string_view> args) {
  LoadedSettings loaded;
  const auto failed = [](std::string error) { return LoadedSettings{std::nullopt, false, std::move(error)}; };
  Pairs flags;
  std::optional<std::filesystem::path> config;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    if (arg == "--help" || arg == "-h") {
      // Help wins over whatever follows it and returns before any file is read, leaving settings
      // empty. A bad argument in front of it is still reported instead.
      loaded.help = true;
      return loaded;
    }
    if (!arg.starts_with("--")) {
      return failed("unexpected argument \"" + std::string(arg) + "\" (see --help)");
    }
    arg.remove_prefix(2);
    std::string_view value;
    // Both --port=5000 and --port 5000 are accepted. The second form takes the next argument
    // whatever it looks like, and ++i keeps the loop from reading it again as a flag. An = with
    // nothing after it gives an empty value, which each setter judges for itself.
    if (const std::size_t eq = arg.find('='); eq != std::string_view::npos) {
      value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
    } else if (i + 1 < args.size()) {
      value = args[++i];
    } else {
      return failed("--" + std::string(arg) + " needs a value");
    }
    if (arg == "config") {
      // The flag may be repeated, but only the last file named is read.
      config = std::string(value);
    } else if (findKey(arg) != nullptr) {
      flags.emplace_back(arg, value);
    } else {
      return failed("unknown flag --" + std::string(arg) + " (see --help)");
    }
  }
  Pairs configPairs;
  if (config) {
    if (auto err = readFile(*config, configPairs); !err.empty()) return failed(err);
  }
  // The data folder comes first, since its own settings file lives in it.
  ServerSettings where;
  // This first pass exists to learn the data folder, which either the config file or a flag may
  // set; where is not returned. It also means that a bad value in those two sources is reported
  // before the data folder's file is opened.
  if (auto err = apply(where, configPairs, config ? config->string() + ": " : ""); !err.empty())
    return failed(err);
  if (auto err = apply(where, flags, "--"); !err.empty()) return failed(err);
  Pairs dataPairs;
  const std::filesystem::path dataFile = where.dataSettingsFile();
  // The data folder's file is optional and skipped when absent, while a file named with --config
  // must be readable.
  if (std::filesystem::exists(dataFile)) {
    if (auto err = readFile(dataFile, dataPairs); !err.empty()) return failed(err);
    for (const auto& [key, value] : dataPairs) {
      // This file was found through the data folder, so moving the folder from inside it would
      // contradict the path just used.
      if (key == "data") return failed(dataFile.string() + ": the data folder cannot be set inside it");
    }
  }
  // Starts again from the defaults, since where already holds the stronger values and the data
  // file must rank below them. With port 5000 in the data file, 6000 in the config file and 7000
  // as a flag, the result is 7000; without the flag it is 6000.
  ServerSettings s;
  if (auto err = apply(s, dataPairs, dataFile.string() + ": "); !err.empty()) return failed(err);
  if (auto err = apply(s, configPairs, config ? config->string() + ": " : ""); !err.empty())
    return failed(err);
  if (auto err = apply(s, flags, "--"); !err.empty()) return failed(err);
  // Checks across keys wait until all sources are applied, because a setter sees one value and the
  // other may still change. Setting ping-interval to 30 while ping-timeout stays at its default of
  // 30 is refused here, although each value is within its own range.
  if (s.pingTimeoutSeconds <= s.pingIntervalSeconds)
    return failed("ping-timeout must be longer than ping-interval");
  // With the default timeout of 5, an interval of 2 passes (5 > 4) but an interval of 3 is refused
  // (5 <= 6).
  if (s.heartbeatTimeoutSeconds <= 2 * s.heartbeatIntervalSeconds)
    return failed("heartbeat-timeout must be more than twice heartbeat-interval");
  // A secret generated by each node would make every node refuse the others' tokens.
  if (!s.redis.empty() && s.tokenSecret.empty())
    return failed("redis: every node must be given the same token-secret");
  loaded.settings = std::move(s);
  return loaded;
}

std::string ServerSettings::usage() {
  std::string text =
      "usage: ludo-server [--config FILE] [--KEY VALUE]...\n"
      "Runs the room, chat and backend services on one port (HTTP and WebSocket).\n"
      "Settings come from DATA/server.conf, then FILE, then flags; files hold KEY=VALUE lines.\n\n";
  // The two flags that are not in the table are added by hand below.
  for (const Key& k : keys()) text += "  --" + std::string(k.name) + "  " + std::string(k.help) + "\n";
  text += "  --config FILE  a settings file\n  --help  this text\n";
  return text;
}

// The file is created readable by its owner only; an existing one is narrowed to that before the
// secret goes in.
bool ServerSettings::ensureTokenSecret(std::string* note, std::string* error) {
  // False is not a failure here: a secret is already set and error stays untouched. True is
  // returned only once a new secret has been stored, so a caller tells the two false cases apart
  // by error.
  if (!tokenSecret.empty()) return false;
  std::array<unsigned char, 32> bytes{};
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
    *error = "no random source for a token secret";
    return false;
  }
  static const char* kHex = "0123456789abcdef";
  std::string secret;
  for (unsigned char b : bytes) {
    // Each byte becomes two digits, high half first, so 0xa7 gives "a7". The 32 bytes make 64
    // characters, well above the minimum of 32 that the token-secret setting demands when the file
    // is read back.
    secret += kHex[b >> 4];
    secret += kHex[b & 15];
  }
  std::error_code ec;
  // create_directories returns true only when it made the folder, so a folder that already existed
  // keeps its permissions.
  if (std::filesystem::create_directories(dataDir, ec)) ::chmod(dataDir.c_str(), 0700);
  const std::string file = dataSettingsFile().string();
  // O_APPEND adds to the settings already in the file instead of overwriting them. The mode given
  // to open counts only when the file is created, which is why fchmod follows for an existing one.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0 || ::fchmod(fd, 0600) != 0) {
    if (fd >= 0) ::close(fd);
    *error = file + ": cannot store a token secret";
    return false;
  }
  struct stat st {};
  // An existing file may end without a newline, and the text would then join its last line:
  // port=5000 would become "port=5000# signs ...", which is no number. The extra newline prevents
  // that and is at worst a blank line, which readFile skips. If fstat fails, the file is treated
  // as not empty.
  const bool startsFresh = ::fstat(fd, &st) == 0 && st.st_size == 0;
  const std::string line = std::string(startsFresh ? "" : "\n") +
                           "# signs room-service tokens; keep this file private\ntoken-secret=" + secret +
                           "\n";
  // A short write counts as a failure. fsync waits until the data has been handed to the disk, so
  // that the secret in use is still there after a crash.
  const bool written =
      ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()) && ::fsync(fd) == 0;
  ::close(fd);
  if (!written) {
    *error = file + ": cannot store a token secret";
    return false;
  }
  // The secret is adopted only after it is stored; the failures above leave tokenSecret empty.
  tokenSecret = std::move(secret);
  *note = "generated a new token secret in " + file;
  return true;
}

}  // namespace server
