/*
 * Checks that a log replaces registered secrets with *** before a line is stored or echoed, and
 * that it keeps only its newest lines, each with its level. Most tests register secrets, write a
 * line and compare the last one stored. The order matters, because masking applies as a line is
 * written and does not reach back.
 */
#include "engine/log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace engine {
namespace {

struct RedactCase {
  const char* name;
  std::vector<std::string> secrets;
  std::string line;
  std::string stored;
};

TEST(LogTest, RegisteredSecretsNeverStored) {
  // Matches are taken from left to right and consumed, so "ababab" with "abab" becomes "***ab".
  // Where two secrets start at the same place the longer wins, whatever the order of registration;
  // masking "pass" first would leave "word123" readable. Four characters are masked, three are
  // not. The zero-byte strings pass their length, as a plain literal would end at the zero.
  const std::vector<RedactCase> cases = {
      {"once", {"hunter22"}, "password is hunter22", "password is ***"},
      {"twice", {"hunter22"}, "hunter22/hunter22!", "***/***!"},
      {"adjacent copies", {"abcd"}, "abcdabcd", "******"},
      {"secret inside a longer one", {"pass", "password123"}, "got password123 and pass", "got *** and ***"},
      {"two secrets", {"alpha-key", "beta-key"}, "alpha-key beta-key", "*** ***"},
      {"whole line", {"hunter22"}, "hunter22", "***"},
      {"a longer secret passed over", {"hunter22-and-more", "hunter22"}, "hunter22 hunter22-and-mor", "*** ***-and-mor"},
      {"at the start and the end", {"hunter22"}, "hunter22 then hunter22", "*** then ***"},
      {"near misses", {"hunter22"}, "hunter2 hunter2x hunter22x", "hunter2 hunter2x ***x"},
      {"overlapping copies", {"abab"}, "ababab", "***ab"},
      {"repeated bytes before the match", {"aaab"}, "aaaaab", "aa***"},
      {"inside another, shorter registered first", {"pass", "password123"}, "password123 pass", "*** ***"},
      {"bytes above 127", {"p\xc3\xa4ss-w\xc3\xb6rd"}, "got p\xc3\xa4ss-w\xc3\xb6rd!", "got ***!"},
      {"a zero byte", {std::string("bin\0ary", 7)}, std::string("x bin\0ary y", 11), "x *** y"},
      {"longer than a skip can hold", {std::string(300, 'k') + "end"}, "<" + std::string(301, 'k') + "end>",
       "<k***>"},
      {"too short to mask", {"abc"}, "abc is a word", "abc is a word"},
      {"empty secret", {""}, "nothing here", "nothing here"},
  };
  for (const RedactCase& c : cases) {
    Log log;
    for (const std::string& secret : c.secrets) log.registerSecret(secret);
    log.info(c.line);
    EXPECT_EQ(log.lines().back(), c.stored) << c.name;
  }
}

// Each secret keeps its own search table; registering more moves the list,
// and every secret, short or long, must still be found afterwards. Lines
// written before a secret was registered are left as they were.
TEST(LogTest, SecretsRegisteredAfterLinesMaskLaterLines) {
  Log log;
  log.info("early token-0 line");
  std::vector<std::string> secrets;
  // The padding is 0, 10 or 20 x's in turn. Some secrets begin others: "token-3" starts
  // "token-30", which must still become one mask and not "***0".
  for (int i = 0; i < 40; ++i) secrets.push_back("token-" + std::to_string(i) + std::string(i % 3 * 10, 'x'));
  for (const std::string& secret : secrets) log.registerSecret(secret);
  for (const std::string& secret : secrets) {
    log.info("[" + secret + "]");
    EXPECT_EQ(log.lines().back(), "[***]") << secret;
  }
  EXPECT_EQ(log.lines().front(), "early token-0 line");
}

TEST(LogTest, EchoCarriesPrefixAndLevelButNoSecret) {
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  Log log;
  log.setEcho(out);
  log.setPrefix("[device-2] ");
  log.registerSecret("s3cr3t-pw");
  log.error("login failed for s3cr3t-pw");
  // Echoing must stop before the file is closed, and the next line shows that storing goes on
  // without it.
  log.setEcho(nullptr);
  log.info("not echoed");

  std::rewind(out);
  char buffer[256] = {};
  // fread fills the buffer before the string is built from it, and its result sets the length.
  std::string echoed(buffer, std::fread(buffer, 1, sizeof buffer - 1, out));
  std::fclose(out);
  EXPECT_EQ(echoed, "[device-2] [error] login failed for ***\n");
  EXPECT_TRUE(log.contains("not echoed"));
}

TEST(LogTest, KeepsNewestLinesWithTheirLevels) {
  Log log(3);
  log.info("one");
  log.warn("two");
  log.error("three");
  log.info("four");
  log.warn("five");
  EXPECT_EQ(log.lines(), (std::deque<std::string>{"three", "four", "five"}));
  // Levels are dropped together with their lines, so the same index in both lists belongs to one
  // entry.
  EXPECT_EQ(log.levels(), (std::deque<Log::Level>{Log::Level::Error, Log::Level::Info, Log::Level::Warn}));
  EXPECT_FALSE(log.contains("two"));
  EXPECT_TRUE(log.contains("hre"));
}

}  // namespace
}  // namespace engine
