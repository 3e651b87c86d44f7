/*
 * Carries out the game's platform requests on a desktop, recording each one in a bounded history
 * as it comes in. A link passes a chain of checks that ends in either an address to open or a
 * reason for refusal, and only an accepted address reaches the opener process. Shares become newly
 * created numbered files, and reachability is read from the network interfaces unless a fixed
 * answer is set. Started openers are remembered by process id and collected without blocking, at
 * the next launch and at destruction.
 */
#include "engine/desktop_platform.h"

#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string_view>

// POSIX leaves this declaration to the program. launch() passes it on so that the opener inherits
// the game's environment.
extern char** environ;

namespace engine {

namespace fs = std::filesystem;

namespace {

// The cast matters: the <cctype> functions are undefined for negative values, which a plain char
// can hold for non-ASCII bytes.
bool isHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

bool isAlnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

// Characters a URL may hold as written (RFC 3986 unreserved and reserved,
// plus '%' for escapes); anything else must arrive percent-encoded.
bool urlChar(char c) {
  return isAlnum(c) || std::string_view("-._~:/?#[]@!$&'()*+,;=%").find(c) != std::string_view::npos;
}

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// host[:port], host a DNS name or a bracketed IPv6 address; no user part.
bool validAuthority(std::string_view authority) {
  std::string_view host = authority;
  std::string_view port;
  // Brackets set an IPv6 address's own colons apart from the port's: "[::1]:80" gives inside
  // "::1", rest ":80" and port "80". Empty brackets are refused, as is anything but a port after
  // the closing one.
  if (host.starts_with('[')) {
    std::size_t close = host.find(']');
    if (close == std::string_view::npos || close == 1) return false;
    std::string_view inside = host.substr(1, close - 1);
    bool ipv6 =
        std::all_of(inside.begin(), inside.end(), [](char c) { return isHex(c) || c == ':' || c == '.'; });
    if (!ipv6) return false;
    std::string_view rest = host.substr(close + 1);
    if (!rest.empty() && !rest.starts_with(':')) return false;
    port = rest.empty() ? rest : rest.substr(1);
    if (!rest.empty() && port.empty()) return false;
  } else {
    std::size_t colon = host.find(':');
    if (colon != std::string_view::npos) {
      port = host.substr(colon + 1);
      host = host.substr(0, colon);
      if (port.empty()) return false;
    }
    if (host.empty() || host.front() == '-' || host.front() == '.') return false;
    bool name =
        std::all_of(host.begin(), host.end(), [](char c) { return isAlnum(c) || c == '-' || c == '.'; });
    if (!name) return false;
  }
  // An empty port passes both tests and means none was given, since a colon with nothing after it
  // was refused above.
  return port.size() <= 5 &&
         std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A non-empty refusal is what marks failure, so each refusal needs a reason text; target is then
// empty.
struct CheckedUrl {
  std::string target;   // what the opener is given
  std::string refusal;  // why not, when set
};

CheckedUrl refuse(std::string why) { return {{}, std::move(why)}; }

CheckedUrl checkWeb(std::string_view url, std::size_t schemeEnd) {
  std::string_view rest = url.substr(schemeEnd + 1);
  if (!rest.starts_with("//")) return refuse("no host");
  rest.remove_prefix(2);
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (!validAuthority(authority)) return refuse("bad host");
  return {std::string(url), {}};
}

// Only the store-page form the game uses: market://details?id=<app id>.
CheckedUrl checkMarket(std::string_view url, std::size_t schemeEnd, const std::string& storePage) {
  constexpr std::string_view kForm = "://details?id=";
  std::string_view rest = url.substr(schemeEnd);
  if (!rest.starts_with(kForm)) return refuse("not a store page link");
  std::string_view id = rest.substr(kForm.size());
  // Letters, digits, '_' and '.' only, so the id cannot add a further parameter or fragment to the
  // store page address it is appended to.
  bool valid = !id.empty() &&
               std::all_of(id.begin(), id.end(), [](char c) { return isAlnum(c) || c == '_' || c == '.'; });
  if (!valid) return refuse("bad app id");
  return {storePage + std::string(id), {}};
}

CheckedUrl checkUrl(std::string_view url, const std::string& storePage) {
  if (url.empty() || url.size() > DesktopPlatform::kMaxUrlLength) return refuse("bad length");
  for (std::size_t i = 0; i < url.size(); ++i) {
    if (!urlChar(url[i])) return refuse("character not allowed in a link");
    // Both digits must lie inside the text: in "a%4" the '%' is at 1 and 1 + 2 reaches the size 3,
    // so it is refused before any read past the end.
    if (url[i] == '%' && (i + 2 >= url.size() || !isHex(url[i + 1]) || !isHex(url[i + 2]))) {
      return refuse("bad percent escape");
    }
  }
  std::size_t schemeEnd = url.find(':');
  if (schemeEnd == std::string_view::npos) return refuse("no scheme");
  // Lowered for the comparison only; a web address is handed on in its original case.
  std::string scheme = lower(url.substr(0, schemeEnd));
  if (scheme == "http" || scheme == "https") return checkWeb(url, schemeEnd);
  if (scheme == "market") return checkMarket(url, schemeEnd, storePage);
  return refuse("scheme not allowed");
}

std::string errnoText(int error) { return std::strerror(error); }

// O_EXCL makes an existing file an error instead of overwriting it. share() relies on the errno
// EEXIST left by this to move to the next number.
bool writeNewFile(const fs::path& file, std::string_view bytes) {
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = true;
  while (ok && !bytes.empty()) {
    // One write may take only part of the bytes, so the loop drops what was written and goes on.
    // An interrupted call is retried; a result of 0 counts as failure, which keeps the loop from
    // spinning.
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  // close comes first in the condition so that the descriptor is released even after a failed
  // write.
  return ::close(fd) == 0 && ok;
}

// True once one non-loopback interface is up, running and has an IPv4 or IPv6 address. No traffic
// is sent, so this does not show that a given server answers.
bool interfaceUp() {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return false;
  bool up = false;
  for (ifaddrs* it = list; it != nullptr && !up; it = it->ifa_next) {
    // getifaddrs may list an interface without an address.
    if (it->ifa_addr == nullptr) continue;
    int family = it->ifa_addr->sa_family;
    bool usable =
        (it->ifa_flags & IFF_UP) && (it->ifa_flags & IFF_RUNNING) && !(it->ifa_flags & IFF_LOOPBACK);
    up = usable && (family == AF_INET || family == AF_INET6);
  }
  ::freeifaddrs(list);
  return up;
}

}  // namespace

DesktopPlatform::DesktopPlatform(Options options, Log& log) : options_(std::move(options)), log_(log) {}

// Collects only openers that have already ended; one still running is not waited for.
DesktopPlatform::~DesktopPlatform() { reapOpeners(); }

void DesktopPlatform::vibrate() { record("vibrate", ""); }

void DesktopPlatform::setKeepAwake(bool on) {
  keepAwake_ = on;
  record("keepAwake", on ? "on" : "off");
}

bool DesktopPlatform::openUrl(const std::string& url) {
  CheckedUrl checked = checkUrl(url, options_.storePage);
  if (!checked.refusal.empty()) {
    record("openUrlRefused", url);
    log_.warn("platform: refused to open a link (" + checked.refusal + ")");
    return false;
  }
  record("openUrl", checked.target);
  // A dry run reports success once the link passed the checks, without starting a process.
  return options_.dryRun || launch(checked.target);
}

// There is no share sheet on the desktop: the text goes to share-<n>.txt in
// the share folder and, with a picture, its path to share-<n>.picture beside it.
bool DesktopPlatform::share(const std::string& text, const std::optional<fs::path>& screenshot) {
  record("share", text);
  if (options_.shareDir.empty()) {
    log_.warn("platform: no share folder, nothing shared");
    return false;
  }
  std::error_code ec;
  fs::create_directories(options_.shareDir, ec);
  // Numbering restarts at 1 on each call and takes the first free text file: with share-1.txt and
  // share-2.txt present, the new one is share-3.txt.
  for (int n = 1; n <= 10000; ++n) {
    fs::path base = options_.shareDir / ("share-" + std::to_string(n));
    fs::path textFile = fs::path(base).concat(".txt");
    if (!writeNewFile(textFile, text)) {
      if (errno == EEXIST) continue;
      break;
    }
    if (screenshot && !writeNewFile(fs::path(base).concat(".picture"), screenshot->string() + "\n")) break;
    return true;
  }
  log_.error("platform: cannot write a share into " + options_.shareDir.string() + " (" + errnoText(errno) +
             ")");
  return false;
}

bool DesktopPlatform::screenshot(const fs::path& path) {
  record("screenshot", path.string());
  if (capture_ && capture_(path)) return true;
  log_.warn("platform: no screenshot taken for " + path.string());
  return false;
}

bool DesktopPlatform::reachable() {
  bool up = options_.reachable ? *options_.reachable : interfaceUp();
  record("reachable", up ? "yes" : "no");
  return up;
}

void DesktopPlatform::quit() {
  quitRequested_ = true;
  record("quit", "");
}

void DesktopPlatform::setCapture(Capture capture) { capture_ = std::move(capture); }

void DesktopPlatform::setReachable(std::optional<bool> reachable) { options_.reachable = reachable; }

void DesktopPlatform::setDryRun(bool dryRun) { options_.dryRun = dryRun; }

void DesktopPlatform::record(std::string what, std::string detail) {
  // Appending before trimming keeps the newest entry: the 10001st request pushes out the oldest.
  requests_.push_back({std::move(what), std::move(detail)});
  if (requests_.size() > kMaxRequests) requests_.pop_front();
}

// The opener gets the checked address as its only argument: no shell ever
// sees it, and it cannot start with '-' because it starts with its scheme.
bool DesktopPlatform::launch(const std::string& target) {
  reapOpeners();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The opener reads an empty input rather than sharing the game's standard input.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  std::vector<char*> argv{const_cast<char*>(options_.opener.c_str()), const_cast<char*>(target.c_str()),
                          nullptr};
  pid_t pid = 0;
  // posix_spawnp returns its error number instead of setting errno, so that value goes into the
  // message.
  int error = ::posix_spawnp(&pid, options_.opener.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    log_.error("platform: cannot start " + options_.opener + " (" + errnoText(error) + ")");
    return false;
  }
  openers_.push_back(pid);
  return true;
}

// Openers exit on their own after handing the link over; collect those that
// have so they do not linger as zombies.
void DesktopPlatform::reapOpeners() {
  // With WNOHANG, 0 means still running and keeps the entry. The pid of an ended child, or -1 when
  // there is nothing left to wait for, drops it.
  std::erase_if(openers_, [](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; });
}

}  // namespace engine
