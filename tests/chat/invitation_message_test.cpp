/*
 * Checks how an invitation's text splits into name, fee and code, first over a table of fixed
 * texts, then by building a text and parsing it again.
 */
#include "chat/invitation_message.h"

#include <gtest/gtest.h>

namespace chat {
namespace {

// Counting from the end lets a name hold semicolons: in "x;500;10000;12345678" the last two fields
// are code and fee, which leaves "x;500". An empty name is accepted, a missing name field is not.
TEST(InvitationMessage, CodeAndFeeAreReadFromTheEndAndTheNameIsTheRest) {
  const struct {
    std::string text;
    std::optional<std::string> read;  // name|fee|code
  } cases[] = {
      {"INVITE_TO_PLAY_PRIVATE;Ann;10000;12345678", "Ann|10000|12345678"},
      {"INVITE_TO_PLAY_PRIVATE;x;500;10000;12345678", "x;500|10000|12345678"},
      {"INVITE_TO_PLAY_PRIVATE;;500;12345678", "|500|12345678"},
      {"INVITE_TO_PLAY_PRIVATE;Ann;10000;1234567", std::nullopt},
      {"INVITE_TO_PLAY_PRIVATE;Ann;10000;123456789", std::nullopt},
      {"INVITE_TO_PLAY_PRIVATE;Ann;10000;1234567a", std::nullopt},
      {"INVITE_TO_PLAY_PRIVATE;Ann;ten;12345678", std::nullopt},
      {"INVITE_TO_PLAY_PRIVATE;Ann;-5;12345678", std::nullopt},
      {"INVITE_TO_PLAY_PRIVATE;Ann;99999999999;12345678", std::nullopt},
      {"INVITE_TO_PLAY_PRIVATE;10000;12345678", std::nullopt},
      {"INVITE_TO_PLAY_PRIVATE", std::nullopt},
      {"hello INVITE_TO_PLAY_PRIVATE;Ann;10000;12345678", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto invitation = parseInvitation(c.text);
    // The bars show where the split fell, and a rejected text equals only an expected nullopt.
    const std::optional<std::string> read =
        invitation ? std::optional<std::string>(invitation->name + "|" + std::to_string(invitation->fee) + "|" +
                                                invitation->code)
                   : std::nullopt;
    EXPECT_EQ(read, c.read) << c.text;
  }
}

TEST(InvitationMessage, WhatIsSentIsReadBack) {
  // The 500 inside the name must not be taken for the fee, which comes in the second argument with
  // the code.
  const auto invitation = parseInvitation(invitationText("Ann;500", "10000;87654321"));
  ASSERT_TRUE(invitation);
  EXPECT_EQ(invitation->name, "Ann;500");
  EXPECT_EQ(invitation->fee, 10000);
  EXPECT_EQ(invitation->code, "87654321");
}

}  // namespace
}  // namespace chat
