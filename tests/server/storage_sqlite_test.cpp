/*
 * Checks the SQLite store for its migrations, accounts, user data, leaderboards, friends, sessions
 * and recovery codes. A case that needs a database makes a ScratchDir first and the store on it
 * second, so the store is destroyed, and its file closed, before the folder object goes. The
 * migration cases also open the same file with a SqliteConnection of their own, to see or change
 * what the storage interface does not show. A clash over an id, identity or name is expected as a
 * false result, while a file the store cannot accept is expected as a StorageError.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend_test_support.h"
#include "server/storage/sqlite_connection.h"
#include "server/storage/sqlite_migrations.h"
#include "server/storage/sqlite_storage.h"

namespace server_test {
namespace {

using server::AccountIdentity;
using server::SqliteConnection;
using server::SqliteStorage;
using server::StoredAccount;

// Fills in only the id, the custom id if given and a fixed creation time; a case that needs
// another identity, such as a social id, sets it on the result before creating the account.
StoredAccount account(std::string id, std::string customId = {}) {
  StoredAccount a;
  a.id = std::move(id);
  a.customId = std::move(customId);
  a.createdAt = kStartTime;
  return a;
}

// Reads the version table past the storage interface. A migration recorded twice would appear
// twice here, so comparing with allVersions() checks both that each one ran and that none was
// repeated.
std::vector<int> recordedVersions(const std::filesystem::path& dir) {
  SqliteConnection connection(dir / SqliteStorage::kFileName);
  auto statement = connection.prepare("SELECT version FROM schema_version ORDER BY version");
  std::vector<int> versions;
  while (statement.step()) versions.push_back(static_cast<int>(statement.integer(0)));
  return versions;
}

// Keeps the order of the list without sorting, so its last element is the newest version only as
// long as the list is ascending; the next test checks that.
std::vector<int> allVersions() {
  std::vector<int> versions;
  for (const auto& migration : server::schemaMigrations()) versions.push_back(migration.version);
  return versions;
}

// ---- Schema migrations ----

TEST(SqliteMigrations, AreNumberedOneUpInListOrder) {
  const auto& migrations = server::schemaMigrations();
  for (std::size_t i = 0; i < migrations.size(); ++i) {
    // Index 0 must hold version 1, index 1 version 2, and so on, so a gap, a duplicate or a
    // swapped pair fails.
    EXPECT_EQ(migrations[i].version, static_cast<int>(i) + 1);
  }
}

TEST(SqliteMigrations, EmptyFolderGetsEveryMigrationOnceInWalMode) {
  ScratchDir dir;
  // The test does not create this subfolder; opening the store has to.
  const auto dataDir = dir.path() / "data";
  { SqliteStorage storage(dataDir); }
  EXPECT_EQ(recordedVersions(dataDir), allVersions());
  SqliteConnection connection(dataDir / SqliteStorage::kFileName);
  // Write-ahead logging is recorded in the database file itself, so a new connection that sets
  // nothing still reads it back.
  auto mode = connection.prepare("PRAGMA journal_mode");
  ASSERT_TRUE(mode.step());
  EXPECT_EQ(mode.text(0), "wal");
}

TEST(SqliteMigrations, ThePurgeOfExpiredSessionsAndCodesUsesAnIndex) {
  // Every sign-in runs these purges; a scan of every stored session made
  // sign-ins slow down with the number of sessions.
  ScratchDir dir;
  const auto dataDir = dir.path() / "data";
  { SqliteStorage storage(dataDir); }
  SqliteConnection connection(dataDir / SqliteStorage::kFileName);
  for (const char* table : {"sessions", "recovery_codes"}) {
    // EXPLAIN QUERY PLAN describes the statement without running it, so no row is needed and none
    // is deleted. The description of each step is in column 3.
    auto plan =
        connection.prepare(std::string("EXPLAIN QUERY PLAN DELETE FROM ") + table + " WHERE expires_at <= 1");
    std::string detail;
    while (plan.step()) detail += plan.text(3) + "\n";
    // The two words are looked for separately because SQLite may put others between them, as in
    // USING COVERING INDEX.
    EXPECT_NE(detail.find("USING"), std::string::npos) << table << ": " << detail;
    EXPECT_NE(detail.find("INDEX"), std::string::npos) << table << ": " << detail;
  }
}

TEST(SqliteMigrations, ReopeningKeepsDataAndAppliesNothingTwice) {
  ScratchDir dir;
  {
    // This store must close at the end of the block, so that what is read below comes from the
    // file and not from anything the first object held.
    SqliteStorage storage(dir.path());
    ASSERT_TRUE(storage.createAccount(account("A1", "device-1")));
    // The braces are the account, then its user data, then its statistics.
    storage.writePlayerData({"A1", {{"PlayerName", "Ann"}}, {{"coinsLeaderboard", 5000}}});
  }
  SqliteStorage reopened(dir.path());
  EXPECT_EQ(recordedVersions(dir.path()), allVersions());
  ASSERT_TRUE(reopened.findAccountBy(AccountIdentity::CustomId, "device-1"));
  EXPECT_EQ(reopened.readUserData("A1", {}).at("PlayerName"), "Ann");
  EXPECT_EQ(reopened.readStatistics("A1").at("coinsLeaderboard"), 5000);
}

TEST(SqliteMigrations, FileAtFirstVersionMigratesForwardKeepingItsAccounts) {
  ScratchDir dir;
  {
    // Builds an old file by hand: only the first migration runs, and the account is inserted with
    // plain SQL because the storage class would bring the schema up to date at once.
    SqliteConnection connection(dir.path() / SqliteStorage::kFileName);
    ASSERT_EQ(server::schemaVersion(connection), 0);
    connection.execute(server::schemaMigrations().front().sql);
    // The migration's SQL was run directly, so its version is recorded by hand; this row tells the
    // store to go on from version 2.
    connection.execute("INSERT INTO schema_version (version) VALUES (1)");
    connection.execute("INSERT INTO accounts (id, custom_id, created_at) VALUES ('OLD', 'old-device', 1)");
  }
  SqliteStorage storage(dir.path());
  EXPECT_EQ(recordedVersions(dir.path()), allVersions());
  const auto old = storage.findAccountBy(AccountIdentity::CustomId, "old-device");
  ASSERT_TRUE(old);
  EXPECT_EQ(old->id, "OLD");
  // Writing as well as reading shows that the old account is fully usable in the migrated schema.
  storage.writePlayerData({"OLD", {{"Chats", ";'1'"}}, {}});
  EXPECT_EQ(storage.readUserData("OLD", {"Chats"}).at("Chats"), ";'1'");
}

TEST(SqliteMigrations, FileFromANewerServerIsRefused) {
  ScratchDir dir;
  { SqliteStorage storage(dir.path()); }
  {
    SqliteConnection connection(dir.path() / SqliteStorage::kFileName);
    // One above the newest version this build knows, which is the smallest number that must be
    // refused.
    connection.prepare("INSERT INTO schema_version (version) VALUES (?1)")
        .bind(1, static_cast<std::int64_t>(allVersions().back() + 1))
        .run();
  }
  EXPECT_THROW(SqliteStorage storage(dir.path()), server::StorageError);
}

// ---- Accounts ----

TEST(SqliteAccounts, TakenIdentityOrIdCreatesNothing) {
  ScratchDir dir;
  SqliteStorage storage(dir.path());
  ASSERT_TRUE(storage.createAccount(account("A1", "device-1")));
  // The id is free but the custom id is taken; the next call is the reverse. The two lookups at
  // the end show that a refused account leaves neither its id nor its identity behind.
  EXPECT_FALSE(storage.createAccount(account("A2", "device-1")));
  EXPECT_FALSE(storage.createAccount(account("A1", "device-2")));
  EXPECT_FALSE(storage.findAccount("A2"));
  EXPECT_FALSE(storage.findAccountBy(AccountIdentity::CustomId, "device-2"));
}

TEST(SqliteAccounts, AccountsWithoutAnIdentityOfAKindDoNotClash) {
  ScratchDir dir;
  SqliteStorage storage(dir.path());
  ASSERT_TRUE(storage.createAccount(account("A1", "device-1")));
  ASSERT_TRUE(storage.createAccount(account("A2", "device-2")));
  // Neither account was given an email, and looking one up without a value must not return either
  // of them.
  EXPECT_FALSE(storage.findAccountBy(AccountIdentity::Email, ""));
}

TEST(SqliteAccounts, MovingASocialIdTakesItFromItsHolder) {
  ScratchDir dir;
  SqliteStorage storage(dir.path());
  StoredAccount social = account("S1");
  social.socialId = "fb-1";
  ASSERT_TRUE(storage.createAccount(social));
  ASSERT_TRUE(storage.createAccount(account("G1", "device-1")));
  // The id is unique to one account, so the move has to clear it from S1 as it gives it to G1; S1
  // itself stays, without a social id.
  storage.moveSocialId("G1", "fb-1");
  EXPECT_EQ(storage.findAccountBy(AccountIdentity::SocialId, "fb-1")->id, "G1");
  EXPECT_EQ(storage.findAccount("S1")->socialId, "");
}

TEST(SqliteAccounts, DisplayNamesAreUnique) {
  ScratchDir dir;
  SqliteStorage storage(dir.path());
  ASSERT_TRUE(storage.createAccount(account("A1", "d1")));
  ASSERT_TRUE(storage.createAccount(account("A2", "d2")));
  EXPECT_TRUE(storage.setDisplayName("A1", "A1"));
  // Setting the name an account already holds is not a clash with itself.
  EXPECT_TRUE(storage.setDisplayName("A1", "A1"));
  EXPECT_FALSE(storage.setDisplayName("A2", "A1"));
  EXPECT_EQ(storage.findAccount("A2")->displayName, "");
}

// ---- User data ----

TEST(SqliteUserData, ReadsTheAskedKeysThatExist) {
  ScratchDir dir;
  SqliteStorage storage(dir.path());
  ASSERT_TRUE(storage.createAccount(account("A1", "d1")));
  storage.writePlayerData({"A1", {{"Chats", ""}, {"Emoji", ";'2'"}}, {}});
  // A second write replaces the value of a key it names and leaves the others alone, so Chats
  // survives it.
  storage.writePlayerData({"A1", {{"Emoji", ";'2';'3'"}}, {}});
  // A key that was never stored is left out of the result; it is not returned with a blank value.
  const auto some = storage.readUserData("A1", {"Emoji", "Missing"});
  EXPECT_EQ(some, (std::map<std::string, std::string>{{"Emoji", ";'2';'3'"}}));
  // An empty list of keys asks for everything, here Chats and Emoji.
  EXPECT_EQ(storage.readUserData("A1", {}).size(), 2u);
  EXPECT_TRUE(storage.readUserData("nobody", {}).empty());
}

// ---- Leaderboards ----

class SqliteLeaderboard : public ::testing::Test {
 protected:
  void SetUp() override {
    // Ranking by value, ties by id: B(900) C(900) E(700) A(500) D(100). Around a player,
    // floor((count - 1) / 2) entries come before it; at
    // either end of the board the window shifts to stay full.
    const std::map<std::string, std::int64_t> coins = {
        {"A", 500}, {"B", 900}, {"C", 900}, {"D", 100}, {"E", 700}};
    for (const auto& [id, value] : coins) {
      ASSERT_TRUE(storage.createAccount(account(id, "device-" + id)));
      storage.setDisplayName(id, id);
      // The second statistic is the negated value, so its board runs the other way: D(-100) comes
      // first and A(-500) second.
      storage.writePlayerData({id, {}, {{"coinsLeaderboard", value}, {"other", -value}}});
    }
    // Has an account but no statistic, so it must be absent from every page and have no
    // surroundings of its own.
    ASSERT_TRUE(storage.createAccount(account("NOVALUE", "device-none")));
  }

  // Writes entries as "id@position ", each followed by a space, which is why the expected texts
  // end in one.
  static std::string ids(const std::vector<server::LeaderboardEntry>& entries) {
    std::string text;
    for (const auto& entry : entries) {
      text += entry.id + "@" + std::to_string(entry.position) + " ";
    }
    return text;
  }

  // The folder must stay declared before the store: members are built in this order and destroyed
  // in reverse.
  ScratchDir dir;
  SqliteStorage storage{dir.path()};
};

TEST_F(SqliteLeaderboard, TopPagesRankByValueThenId) {
  struct Row {
    std::int64_t start, count;
    std::string expected;
  };
  // Positions count from 0 on the whole board, not within the page, so a page from 3 begins with
  // A@3. A page that runs past the end is cut short, and one that starts past it is empty.
  const Row rows[] = {
      {0, 3, "B@0 C@1 E@2 "},
      {3, 10, "A@3 D@4 "},
      {0, 1, "B@0 "},
      {5, 2, ""},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(ids(storage.leaderboardTop("coinsLeaderboard", row.start, row.count)), row.expected)
        << "start " << row.start << " count " << row.count;
  }
  EXPECT_EQ(storage.leaderboardTop("coinsLeaderboard", 0, 1).front().value, 900);
  EXPECT_EQ(ids(storage.leaderboardTop("other", 0, 2)), "D@0 A@1 ");
}

TEST_F(SqliteLeaderboard, AroundCentresThePlayerAndStaysFullAtTheEnds) {
  struct Row {
    std::string player;
    std::int64_t count;
    std::string expected;
  };
  // For C with 4, floor(3 / 2) = 1 entry comes before it, so the window starts at 0. For D with 3
  // it would start at 3 and hold only two, so it shifts back to 2. A count of 10 gives the whole
  // board of five.
  const Row rows[] = {
      {"B", 1, "B@0 "},         {"A", 1, "A@3 "},
      {"A", 3, "E@2 A@3 D@4 "}, {"D", 3, "E@2 A@3 D@4 "},
      {"B", 3, "B@0 C@1 E@2 "}, {"C", 4, "B@0 C@1 E@2 A@3 "},
      {"E", 2, "E@2 A@3 "},     {"A", 10, "B@0 C@1 E@2 A@3 D@4 "},
      {"NOVALUE", 3, ""},       {"nobody", 3, ""},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(ids(storage.leaderboardAround("coinsLeaderboard", row.player, row.count)), row.expected)
        << row.player << " count " << row.count;
  }
}

// ---- Friends ----

TEST(SqliteFriends, ListInTheOrderAddedWithDisplayNames) {
  ScratchDir dir;
  SqliteStorage storage(dir.path());
  // The friends are added as Z, Y, X, against the alphabet, so a list sorted by id would fail.
  for (std::string id : {"ME", "Z", "Y", "X"}) ASSERT_TRUE(storage.createAccount(account(id, id)));
  storage.setDisplayName("Y", "Y");
  EXPECT_TRUE(storage.addFriend("ME", "Z"));
  EXPECT_TRUE(storage.addFriend("ME", "Y"));
  EXPECT_TRUE(storage.addFriend("ME", "X"));
  EXPECT_FALSE(storage.addFriend("ME", "Y"));
  EXPECT_TRUE(storage.removeFriend("ME", "X"));
  EXPECT_FALSE(storage.removeFriend("ME", "X"));
  const auto friends = storage.listFriends("ME");
  ASSERT_EQ(friends.size(), 2u);
  EXPECT_EQ(friends[0].id, "Z");
  EXPECT_EQ(friends[0].displayName, "");
  EXPECT_EQ(friends[1].id, "Y");
  EXPECT_EQ(friends[1].displayName, "Y");
  // Friendship goes one way: ME listing Z does not make ME a friend of Z.
  EXPECT_TRUE(storage.listFriends("Z").empty());
}

// ---- Sessions and recovery codes ----

TEST(SqliteSecrets, SessionsEndAtTheirExpiryAndWithTheirAccount) {
  ScratchDir dir;
  SqliteStorage storage(dir.path());
  ASSERT_TRUE(storage.createAccount(account("A1", "d1")));
  storage.storeSession({"h1", "A1", 100});
  storage.storeSession({"h2", "A1", 200});
  EXPECT_EQ(storage.findSession("h1", 99), "A1");
  // The expiry is exclusive: a session that ends at 100 is found at 99 and no longer at 100.
  EXPECT_FALSE(storage.findSession("h1", 100));
  EXPECT_FALSE(storage.findSession("unknown", 0));
  storage.deleteExpired(150);
  // At time 0 the session would not yet have expired, so a miss proves that its row was deleted
  // and not just filtered out by time.
  EXPECT_FALSE(storage.findSession("h1", 0));
  EXPECT_EQ(storage.findSession("h2", 150), "A1");
  storage.deleteSessionsOf("A1");
  EXPECT_FALSE(storage.findSession("h2", 150));
}

TEST(SqliteSecrets, RecoveryCodesWorkOnceAndNotAfterExpiry) {
  ScratchDir dir;
  SqliteStorage storage(dir.path());
  ASSERT_TRUE(storage.createAccount(account("A1", "d1")));
  storage.storeRecoveryCode({"c1", "A1", 100});
  storage.storeRecoveryCode({"c2", "A1", 100});
  EXPECT_EQ(storage.takeRecoveryCode("c1", 99), "A1");
  // Taking a code uses it up, so the same request at the same time fails.
  EXPECT_FALSE(storage.takeRecoveryCode("c1", 99));
  EXPECT_FALSE(storage.takeRecoveryCode("c2", 100));
  // The late attempt at 100 used the code up too: asked at time 0, when it would still be valid,
  // it is gone.
  EXPECT_FALSE(storage.takeRecoveryCode("c2", 0));
}

}  // namespace
}  // namespace server_test
