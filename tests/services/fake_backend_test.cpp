// The in-memory backend: answers on a later frame, accounts by custom id, failures on demand.
#include "services/fake_backend.h"

#include <gtest/gtest.h>

#include <optional>

#include "support/test_device.h"

namespace services {
namespace {

// Drives the fake backend through a test device whose time moves only when a test runs it. A
// request is made, frames are run, and the callbacks have by then filled in data or an error. The
// count of calls shows both that nothing arrived early and that nothing arrived twice.
struct Answers {
  std::optional<UserData> data;
  std::optional<ServiceError> error;
  int calls = 0;
};

// The callbacks hold a reference to out, so it must outlive the frames in which the answer can
// arrive.
void read(FakeBackend& backend, const std::string& id, Answers& out) {
  backend.getUserData(
      id,
      [&out](const UserData& d) {
        ++out.calls;
        out.data = d;
      },
      [&out](const ServiceError& e) {
        ++out.calls;
        out.error = e;
      });
}

TEST(FakeBackend, UserDataArrivesOnTheNextFrameNotInsideTheCall) {
  testing_support::TestDevice device;
  FakeBackend backend(*device);
  backend.setUserData("p1", {{"PlayerName", "Ann"}});
  Answers answers;
  read(backend, "p1", answers);
  EXPECT_EQ(answers.calls, 0);
  // A single frame of 1/60 s has to be enough for the answer.
  device->runFor(1.0 / 60);
  ASSERT_EQ(answers.calls, 1);
  ASSERT_TRUE(answers.data);
  EXPECT_EQ(answers.data->at("PlayerName"), "Ann");
}

TEST(FakeBackend, ReadsFailForUnknownAccountsAndOnDemand) {
  struct Case {
    const char* what;
    bool failReads;
    const char* id;
    const char* code;
    const char* message;
  };
  // The account p1 exists in both rows, so the second row shows that a set failure wins over data
  // that could have been read.
  const Case cases[] = {
      {"unknown account", false, "nobody", "ACCOUNT_NOT_FOUND", "no account with that id"},
      {"failure set", true, "p1", "INTERNAL", "the server failed"},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.what);
    testing_support::TestDevice device;
    FakeBackend backend(*device);
    backend.setUserData("p1", {{"PlayerName", "Ann"}});
    // Failures are keyed by the method's name, so the string must match the call that read()
    // makes.
    if (tc.failReads) backend.setFailure("getUserData", {"INTERNAL", "the server failed"});
    Answers answers;
    read(backend, tc.id, answers);
    // Six times the 1/60 s that one answer needs, so a repeated callback would show in the count.
    device->runFor(0.1);
    ASSERT_EQ(answers.calls, 1);
    ASSERT_TRUE(answers.error);
    EXPECT_EQ(answers.error->code, tc.code);
    EXPECT_EQ(answers.error->message, tc.message);
  }
}

TEST(FakeBackend, ClearedFailureLetsReadsThroughAgain) {
  testing_support::TestDevice device;
  FakeBackend backend(*device);
  backend.setUserData("p1", {});
  backend.setFailure("getUserData", {"INTERNAL", "down"});
  backend.clearFailure("getUserData");
  Answers answers;
  read(backend, "p1", answers);
  device->runFor(0.1);
  // The stored data is an empty map; the optional tells that an answer came, not that it holds
  // anything.
  EXPECT_TRUE(answers.data);
}

TEST(FakeBackend, CustomIdSignInCreatesOnceAndWritesNeedIt) {
  testing_support::TestDevice device;
  FakeBackend backend(*device);
  std::optional<ServiceError> writeError;
  // Requested before the logins with no frame in between, so signing in later within the same
  // frame must not rescue this write.
  backend.updateUserData({{"k", "v"}}, {}, [&](const ServiceError& e) { writeError = e; });
  std::vector<SignInResult> results;
  // Both logins use one custom id: the first creates the account, the second finds it and returns
  // the same player id.
  for (int i = 0; i < 2; ++i) {
    backend.loginWithCustomId("guest-1", [&](const SignInResult& r) { results.push_back(r); }, {});
  }
  device->runFor(0.1);
  ASSERT_TRUE(writeError);
  EXPECT_EQ(writeError->code, "NOT_SIGNED_IN");
  ASSERT_EQ(results.size(), 2u);
  EXPECT_TRUE(results[0].newlyCreated);
  EXPECT_FALSE(results[1].newlyCreated);
  EXPECT_EQ(results[0].playerId, results[1].playerId);

  bool written = false;
  // The same write as before, now accepted; it names no player, so the data must land under the
  // account that signed in.
  backend.updateUserData({{"k", "v"}}, [&] { written = true; }, {});
  device->runFor(0.1);
  EXPECT_TRUE(written);
  EXPECT_EQ(backend.userData(results[0].playerId).at("k"), "v");
}

}  // namespace
}  // namespace services
