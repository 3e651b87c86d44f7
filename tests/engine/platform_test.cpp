/*
 * Checks which links the desktop platform opens, how it starts the opener program, and what it
 * writes or records for shares, screenshots and device calls. Most tests use dryRun() options and
 * read the outcome from requests() and the log, while the two opener tests name a program to
 * start. Requests are kept in call order and refused or failed ones are recorded too, so the tests
 * can check positions and counts. Each platform is built on a Log declared before it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/desktop_platform.h"
#include "support/scratch_dir.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using namespace testing_support;

// Ends in "?id=" because the package id of a market link is appended to it directly.
const std::string kStorePage = "https://store.example/app?id=";

// Options for tests that need no program started. The share folder stays unset, which the share
// test uses for its failing case.
DesktopPlatform::Options dryRun() {
  DesktopPlatform::Options options;
  options.dryRun = true;
  options.storePage = kStorePage;
  return options;
}

// A link given to openUrl and the address that must be recorded as opened.
struct AcceptedUrl {
  std::string url;
  std::string opened;
};

// Web links pass through byte for byte, with their upper case, port, query and escapes kept. Only
// the market link is rewritten: its id com.example.ludo_game is put after kStorePage.
TEST(DesktopPlatformTest, OpensTheSchemesTheGameUses) {
  const std::vector<AcceptedUrl> cases = {
      {"http://example.com", "http://example.com"},
      {"https://example.com/privacy?lang=en#top", "https://example.com/privacy?lang=en#top"},
      {"HTTPS://Example.COM/", "HTTPS://Example.COM/"},
      {"http://127.0.0.1:4747/ads/1.png", "http://127.0.0.1:4747/ads/1.png"},
      {"http://[::1]:8080/", "http://[::1]:8080/"},
      {"https://example.com/a%20b", "https://example.com/a%20b"},
      {"market://details?id=com.example.ludo_game", kStorePage + "com.example.ludo_game"},
  };
  for (const AcceptedUrl& c : cases) {
    Log log;
    // A new platform for each case, so requests() holds exactly the one entry under test.
    DesktopPlatform platform(dryRun(), log);
    EXPECT_TRUE(platform.openUrl(c.url)) << c.url;
    ASSERT_EQ(platform.requests().size(), 1u) << c.url;
    EXPECT_EQ(platform.requests()[0].what, "openUrl") << c.url;
    EXPECT_EQ(platform.requests()[0].detail, c.opened) << c.url;
  }
}

TEST(DesktopPlatformTest, RefusesOtherLinks) {
  // The cases go through foreign schemes, control and non-ASCII bytes, broken escapes, missing or
  // malformed hosts and ports, user names, and market links that are more than one plain id. The
  // NUL case passes its length, 20 characters plus the NUL and "x", because a plain literal would
  // end at the NUL and leave a good address. The last case is 20 characters over kMaxUrlLength.
  const std::vector<std::string> cases = {
      "file:///etc/passwd",
      "javascript:alert(1)",
      "JavaScript://example.com/%0aalert(1)",
      "https://example.com/\nSet-Cookie: x",
      "https://example.com/\r",
      std::string("https://example.com/\0x", 22),
      "https://exa mple.com/",
      "https://example.com/\x7f",
      "https://example.com/\xc3\xa9",
      "https://example.com/%zz",
      "https://example.com/%4",
      "",
      "example.com",
      "http:example.com",
      "http://",
      "http://:80/",
      "http://-rm/",
      "http://user@example.com/",
      "http://example.com:port/",
      "http://example.com:123456/",
      "ftp://example.com/",
      "intent://scan#Intent;end",
      "market://search?q=ludo",
      "market://details?id=",
      "market://details?id=com.x&launch=true",
      "https://example.com/\"onmouseover",
      "https://example.com/" + std::string(DesktopPlatform::kMaxUrlLength, 'a'),
  };
  for (const std::string& url : cases) {
    Log log;
    DesktopPlatform platform(dryRun(), log);
    EXPECT_FALSE(platform.openUrl(url)) << url;
    // A refusal is recorded as well, under its own name, so the list has one entry and not none.
    ASSERT_EQ(platform.requests().size(), 1u) << url;
    EXPECT_EQ(platform.requests()[0].what, "openUrlRefused") << url;
    EXPECT_TRUE(log.contains("refused to open a link")) << url;
  }
}

// The opener is a script that writes down its arguments: the address reaches
// it as one argument, untouched by any shell.
TEST(DesktopPlatformTest, OpenerGetsTheAddressAsOneArgument) {
  ScratchDir dir;
  const fs::path opener = dir / "opener";
  const fs::path out = dir / "args";
  // The script writes the argument count and the first argument to a .tmp file and then renames
  // it. The rename makes the result appear complete, so the waiting loop below can't read a
  // half-written file.
  writeFile(opener, "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" + out.string() + ".tmp'\nmv '" +
                        out.string() + ".tmp' '" + out.string() + "'\n");
  // The script has to be executable to be started as a program.
  ASSERT_EQ(::chmod(opener.c_str(), 0700), 0);
  DesktopPlatform::Options options;
  options.opener = opener.string();
  Log log;
  DesktopPlatform platform(options, log);

  // Holds characters a shell would act on: a command substitution, a semicolon, an ampersand and
  // quotes.
  const std::string url = "https://example.com/?q=$(touch%20pwned);id&x='y'";
  ASSERT_TRUE(platform.openUrl(url));
  // The opener runs as its own process and may finish after openUrl returns, so wait for its file,
  // at most 500 * 20 ms = 10 seconds.
  for (int i = 0; i < 500 && !fs::exists(out); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // "1" is the argument count: the address was neither split nor joined with anything.
  EXPECT_EQ(readFile(out), "1|" + url);
  EXPECT_FALSE(fs::exists(dir / "pwned"));
  EXPECT_FALSE(fs::exists("pwned"));
}

// A program that can't be started must show in the result of openUrl itself, and the log names it.
TEST(DesktopPlatformTest, MissingOpenerReported) {
  DesktopPlatform::Options options;
  options.opener = "ludo-no-such-opener";
  Log log;
  DesktopPlatform platform(options, log);
  EXPECT_FALSE(platform.openUrl("https://example.com/"));
  EXPECT_TRUE(log.contains("cannot start ludo-no-such-opener"));
}

// Shares are numbered from 1 for each platform. The text is written exactly as given, while the
// picture's path goes to a .picture file with a newline after it; without a picture there is no
// such file.
TEST(DesktopPlatformTest, ShareWritesTextAndPicturePath) {
  ScratchDir dir;
  DesktopPlatform::Options options = dryRun();
  // Shares are written even in a dry run, as long as a folder is set.
  options.shareDir = dir / "shares";
  Log log;
  DesktopPlatform platform(options, log);

  ASSERT_TRUE(platform.share("I finished game in Ludo.", fs::path("/tmp/shot.png")));
  ASSERT_TRUE(platform.share("second\nline", std::nullopt));
  EXPECT_EQ(readFile(dir / "shares/share-1.txt"), "I finished game in Ludo.");
  EXPECT_EQ(readFile(dir / "shares/share-1.picture"), "/tmp/shot.png\n");
  EXPECT_EQ(readFile(dir / "shares/share-2.txt"), "second\nline");
  EXPECT_FALSE(fs::exists(dir / "shares/share-2.picture"));
  EXPECT_EQ(platform.requests()[1].what, "share");
  EXPECT_EQ(platform.requests()[1].detail, "second\nline");

  // Without a share folder the call fails, yet the request is still recorded.
  Log noFolderLog;
  DesktopPlatform noFolder(dryRun(), noFolderLog);
  EXPECT_FALSE(noFolder.share("text", std::nullopt));
  EXPECT_EQ(noFolder.requests().size(), 1u);
}

// Until a capture function is set, screenshot() fails. The failed try is recorded too, so the
// successful one is entry 1 of two.
TEST(DesktopPlatformTest, ScreenshotNeedsACapture) {
  Log log;
  DesktopPlatform platform(dryRun(), log);
  EXPECT_FALSE(platform.screenshot("TestScreenshot.png"));

  std::vector<fs::path> captured;
  platform.setCapture([&](const fs::path& path) {
    captured.push_back(path);
    return true;
  });
  EXPECT_TRUE(platform.screenshot("TestScreenshot.png"));
  EXPECT_EQ(captured, std::vector<fs::path>{"TestScreenshot.png"});
  EXPECT_EQ(platform.requests().size(), 2u);
  EXPECT_EQ(platform.requests()[1].detail, "TestScreenshot.png");
}

// Asking reachable() leaves an entry: "reachable:no" appears although the value came from the
// options. Asking keepAwake() or quitRequested() leaves none, so the list has five entries.
TEST(DesktopPlatformTest, RecordsDeviceRequests) {
  DesktopPlatform::Options options = dryRun();
  options.reachable = false;
  Log log;
  DesktopPlatform platform(options, log);
  platform.vibrate();
  platform.setKeepAwake(true);
  EXPECT_FALSE(platform.reachable());
  platform.setReachable(true);
  EXPECT_TRUE(platform.reachable());
  EXPECT_TRUE(platform.keepAwake());
  EXPECT_FALSE(platform.quitRequested());
  platform.quit();
  EXPECT_TRUE(platform.quitRequested());

  std::vector<std::string> seen;
  for (const PlatformRequest& request : platform.requests())
    seen.push_back(request.what + ":" + request.detail);
  EXPECT_EQ(seen,
            (std::vector<std::string>{"vibrate:", "keepAwake:on", "reachable:no", "reachable:yes", "quit:"}));
}

}  // namespace
}  // namespace engine
