#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "match/event_code_lines.h"
#include "match/log_line.h"

namespace {

using match::LogLine;

TEST(LogLine, JoinsTextsAndNumbersAsToStringWould) {
  EXPECT_EQ((LogLine("Received event: ") << 51 << " Sender ID: " << -3).view(), "Received event: 51 Sender ID: -3");
  EXPECT_EQ((LogLine("") << LLONG_MIN).view(), std::to_string(LLONG_MIN));
  EXPECT_EQ(LogLine("").view(), "");
}

// A line may outgrow the buffer in one text or across several; it is kept
// whole either way, and texts after the move are appended too.
TEST(LogLine, ALineLongerThanTheBufferIsKeptWhole) {
  const std::string edge(LogLine::kBufferSize, 'e');
  EXPECT_EQ(LogLine(edge).view(), edge);
  const std::string longer(LogLine::kBufferSize + 1, 'x');
  EXPECT_EQ(LogLine(longer).view(), longer);
  LogLine line(std::string(LogLine::kBufferSize - 2, 'a'));
  line << 12345 << " tail" << 6;
  EXPECT_EQ(line.view(), std::string(LogLine::kBufferSize - 2, 'a') + "12345 tail6");
}

// A handler appends what follows the code to the suffix; the first and the
// last code have their lines too.
TEST(EventCodeLines, FormEachCodesLineWithPrefixAndSuffix) {
  const match::EventCodeLines withSender("Received event: ", " Sender ID: ");
  EXPECT_EQ((LogLine(withSender[51]) << -3).view(), "Received event: 51 Sender ID: -3");
  EXPECT_EQ(withSender[0], "Received event: 0 Sender ID: ");
  const match::EventCodeLines plain("received event: ");
  EXPECT_EQ(plain[255], "received event: 255");
}

}  // namespace
