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
  const std::vector<RedactCase> cases = {
      {"once", {"hunter22"}, "password is hunter22", "password is ***"},
      {"twice", {"hunter22"}, "hunter22/hunter22!", "***/***!"},
      {"adjacent copies", {"abcd"}, "abcdabcd", "******"},
      {"secret inside a longer one", {"pass", "password123"}, "got password123 and pass", "got *** and ***"},
      {"two secrets", {"alpha-key", "beta-key"}, "alpha-key beta-key", "*** ***"},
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

TEST(LogTest, EchoCarriesPrefixAndLevelButNoSecret) {
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  Log log;
  log.setEcho(out);
  log.setPrefix("[device-2] ");
  log.registerSecret("s3cr3t-pw");
  log.error("login failed for s3cr3t-pw");
  log.setEcho(nullptr);
  log.info("not echoed");

  std::rewind(out);
  char buffer[256] = {};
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
  EXPECT_EQ(log.levels(), (std::deque<Log::Level>{Log::Level::Error, Log::Level::Info, Log::Level::Warn}));
  EXPECT_FALSE(log.contains("two"));
  EXPECT_TRUE(log.contains("hre"));
}

}  // namespace
}  // namespace engine
