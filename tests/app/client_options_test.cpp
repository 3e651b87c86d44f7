/*
 * Checks that command-line arguments become client options, with defaults where none are given and
 * an empty result where a value is refused.
 */
#include <gtest/gtest.h>

#include "app/client_options.h"

namespace {

TEST(ClientOptions, NoArgumentsOpenTheWindowOnTheLocalServer) {
  std::string error;
  const auto options = app::ClientOptions::parse({}, error);
  ASSERT_TRUE(options);
  EXPECT_FALSE(options->headless);
  EXPECT_EQ(options->server, "ws://127.0.0.1:4747");
  // 0 marks a size that was not given; it cannot be confused with a typed one, since 0x960 is
  // refused.
  EXPECT_EQ(options->windowWidth, 0);
}

TEST(ClientOptions, WindowSizeIsWidthByHeight) {
  struct Case { const char* text; bool valid; int w, h; };
  // The last character of 540x96o is a letter: trailing text refuses the whole size instead of
  // reading it as 96.
  const Case cases[] = {{"540x960", true, 540, 960}, {"540", false, 0, 0}, {"x960", false, 0, 0},
                        {"0x960", false, 0, 0},      {"540x96o", false, 0, 0}, {"-5x10", false, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    const auto options = app::ClientOptions::parse({"--size", c.text, "--software"}, error);
    ASSERT_EQ(options.has_value(), c.valid) << error;
    if (!options) continue;
    EXPECT_EQ(options->windowWidth, c.w);
    EXPECT_EQ(options->windowHeight, c.h);
    EXPECT_TRUE(options->softwareRenderer);
  }
}

}  // namespace
