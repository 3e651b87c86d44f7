/*
 * Holds SQLite and PostgreSQL to the same behaviour by running one set of cases against the
 * Storage interface, with the engine as the test parameter. The fixture makes a StoreUnderTest,
 * which owns an empty folder or database, and opens a Storage on it; the same object also reaches
 * the tables directly, for cases that must look or write behind the interface. Cases close and
 * reopen the store to test what lasts, or share one Storage between threads. Where no PostgreSQL
 * server can be had, its variants are skipped and the SQLite ones still run. What only one engine
 * has, such as kept statements or a server restart, is tested by fixtures and plain tests of its
 * own.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "backend_test_support.h"
#include "postgres_test_server.h"
#include "server/storage/postgres_connection.h"
#include "server/storage/postgres_storage.h"
#include "server/storage/sqlite_connection.h"
#include "server/storage/sqlite_migrations.h"
#include "server/storage/sqlite_storage.h"

namespace server_test {
namespace {

using server::AccountIdentity;
using server::SqliteConnection;
using server::SqliteStorage;
using server::Storage;
using server::StoredAccount;

// Identities other than the custom id are left unset, so accounts made here can clash only by id
// or custom id unless a case sets more.
StoredAccount account(std::string id, std::string customId = {}) {
  StoredAccount a;
  a.id = std::move(id);
  a.customId = std::move(customId);
  a.createdAt = kStartTime;
  return a;
}

// The expected versions come from the migration list itself, so adding a migration needs no change
// in the cases that compare with it.
std::vector<int> allVersions() {
  std::vector<int> versions;
  for (const auto& migration : server::schemaMigrations()) versions.push_back(migration.version);
  return versions;
}

// The code below tests for one value and takes the other for granted, so a third engine would need
// a branch in engineName and in each method of StoreUnderTest, and a place in the INSTANTIATE
// lists.
enum class Engine { Sqlite, Postgres };

// Gives the last part of a test's name, as in Engines/StorageTest.DisplayNamesAreUnique/Sqlite.
// GoogleTest requires these names to be unique within a suite.
std::string engineName(const ::testing::TestParamInfo<Engine>& info) {
  return info.param == Engine::Sqlite ? "Sqlite" : "Postgres";
}

// One empty store of the engine under test, opened as often as a case likes, with a way around
// the storage interface to its tables.
class StoreUnderTest {
 public:
  // The database is made once, here, so every later open() reaches the same data. This goes to the
  // shared server, so a fixture must ask whether one is available before it constructs the object.
  explicit StoreUnderTest(Engine engine) : engine_(engine) {
    if (engine_ == Engine::Postgres) address_ = PostgresTestServer::shared().freshDatabase();
  }

  // Each call returns a separate storage over the same data, owned by the caller, and opening it
  // brings the schema up to date.
  std::unique_ptr<Storage> open() const {
    if (engine_ == Engine::Sqlite) return std::make_unique<SqliteStorage>(dir_.path());
    return std::make_unique<server::PostgresStorage>(address_, 4);
  }

  // Statements without parameters, in the text both engines read.
  void execute(const std::string& sql) const {
    if (engine_ == Engine::Sqlite) {
      // The connection is a temporary that closes at the end of the statement, so it is no longer
      // open when the case goes on to open the store.
      SqliteConnection(dir_.path() / SqliteStorage::kFileName).execute(sql);
    } else {
      server::PostgresConnection(address_).execute(sql);
    }
  }

  std::vector<int> recordedVersions() const {
    const std::string sql = "SELECT version FROM schema_version ORDER BY version";
    std::vector<int> versions;
    // SQLite hands out rows one step at a time, while PostgreSQL returns the whole result at once,
    // to be read by row and column.
    if (engine_ == Engine::Sqlite) {
      SqliteConnection connection(dir_.path() / SqliteStorage::kFileName);
      auto statement = connection.prepare(sql);
      while (statement.step()) versions.push_back(static_cast<int>(statement.integer(0)));
    } else {
      server::PostgresConnection connection(address_);
      const auto result = connection.run(sql);
      for (int row = 0; row < result.rows(); ++row) versions.push_back(static_cast<int>(result.integer(row, 0)));
    }
    return versions;
  }

  // Returns a view, so the text must outlive its use; the caller copies it into a string because
  // execute() takes one.
  std::string_view migrationText(const server::SchemaMigration& migration) const {
    return engine_ == Engine::Sqlite ? migration.sqlite : migration.postgres;
  }

 private:
  Engine engine_;
  // Made for either engine, though only SQLite puts anything in it; address_ in turn stays empty
  // for SQLite.
  ScratchDir dir_;
  std::string address_;
};

// Every case runs on SQLite and on a PostgreSQL server the test binary starts for itself.
class StorageTest : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override {
    if (GetParam() == Engine::Postgres) {
      // GTEST_SKIP returns from this function, so store_ and storage_ stay null in a skipped case.
      // The test body does not run then, but a derived SetUp does go on and has to check for
      // itself.
      if (auto why = PostgresTestServer::unavailable()) GTEST_SKIP() << *why;
    }
    store_ = std::make_unique<StoreUnderTest>(GetParam());
    storage_ = store_->open();
  }

  StoreUnderTest& store() { return *store_; }
  // Must not be called between close() and reopen(), when there is no storage to refer to.
  Storage& storage() { return *storage_; }
  // Closes the store, so that a case can change it from outside and open it again.
  void close() { storage_.reset(); }
  // The new storage is opened before the assignment destroys any old one, so without a close()
  // first the two overlap for a moment. References taken from storage() earlier are invalid
  // afterwards.
  Storage& reopen() {
    storage_ = store_->open();
    return *storage_;
  }

 private:
  // Declared before storage_ so that it is destroyed after it: the storage closes while its folder
  // still exists.
  std::unique_ptr<StoreUnderTest> store_;
  std::unique_ptr<Storage> storage_;
};

// ---- Schema migrations ----

TEST(SchemaMigrations, AreNumberedOneUpInListOrderWithATextForEachEngine) {
  const auto& migrations = server::schemaMigrations();
  for (std::size_t i = 0; i < migrations.size(); ++i) {
    EXPECT_EQ(migrations[i].version, static_cast<int>(i) + 1);
    // A migration written for one engine and forgotten for the other fails here, even on a machine
    // without PostgreSQL.
    EXPECT_FALSE(migrations[i].sqlite.empty());
    EXPECT_FALSE(migrations[i].postgres.empty());
  }
}

TEST(SqliteMigrations, EmptyFolderGetsTheFileInWalMode) {
  ScratchDir dir;
  // The folder does not exist until the store is opened, and the store is closed again before the
  // file is inspected.
  const auto dataDir = dir.path() / "data";
  { SqliteStorage storage(dataDir); }
  SqliteConnection connection(dataDir / SqliteStorage::kFileName);
  auto mode = connection.prepare("PRAGMA journal_mode");
  ASSERT_TRUE(mode.step());
  EXPECT_EQ(mode.text(0), "wal");
}

// The in-process server's store: migrated like a file, its own to each storage, and gone with it.
TEST(SqliteMigrations, AStoreInMemoryIsMigratedAndSharesNothingWithAnother) {
  SqliteStorage first(SqliteStorage::InMemory{});
  SqliteStorage second(SqliteStorage::InMemory{});
  ASSERT_TRUE(first.createAccount(account("A1", "device-1")));
  EXPECT_TRUE(first.findAccount("A1").has_value());
  EXPECT_FALSE(second.findAccount("A1").has_value());
  // The same id and custom id would be refused if the two stores shared a database.
  EXPECT_TRUE(second.createAccount(account("A1", "device-1")));
  // Taken as an ordinary path, the special name would have created a file of that name in the
  // working directory.
  EXPECT_FALSE(std::filesystem::exists(std::string(SqliteConnection::kInMemory)));
}

// Every table, index and schema version of a database, as text.
std::vector<std::string> schemaOf(SqliteConnection& connection) {
  // Sorting by name makes the lists of two databases comparable whatever order their tables were
  // created in. The version rows follow, so equal tables with a different migration record still
  // differ.
  std::vector<std::string> rows;
  auto tables =
      connection.prepare("SELECT type || ' ' || name || ': ' || sql FROM sqlite_master ORDER BY name");
  while (tables.step()) rows.push_back(tables.text(0));
  auto versions = connection.prepare("SELECT version FROM schema_version ORDER BY version");
  while (versions.step()) rows.push_back("version " + std::to_string(versions.integer(0)));
  return rows;
}

// A store in memory is a copy of a database migrated once: it holds what a migration of its own
// gives, and nothing another store wrote, before or after it was made.
TEST(SqliteMigrations, AStoreInMemoryStartsAsAMigratedDatabaseAndNothingMore) {
  SqliteConnection migrated(SqliteConnection::kInMemory);
  server::migrateSchema(migrated);
  SqliteConnection copy(SqliteConnection::kInMemory);
  copy.copyFrom(migrated);
  EXPECT_EQ(schemaOf(copy), schemaOf(migrated));
  // The version rows alone would number as many as the migrations, so a larger count shows that
  // tables are listed too. Without this, two empty schemas would pass as equal.
  EXPECT_GT(schemaOf(copy).size(), server::schemaMigrations().size());

  SqliteStorage first(SqliteStorage::InMemory{});
  ASSERT_TRUE(first.createAccount(account("A1", "device-1")));
  // Made after the first store has written, so an account leaking into the common starting point
  // would show up here.
  SqliteStorage later(SqliteStorage::InMemory{});
  EXPECT_FALSE(later.findAccount("A1").has_value());
  EXPECT_TRUE(later.createAccount(account("A1", "device-1")));
  EXPECT_TRUE(later.findAccount("A1").has_value());
}

TEST(SqliteMigrations, ThePurgeOfExpiredSessionsAndCodesUsesAnIndex) {
  // Every sign-in runs these purges; a scan of every stored session made
  // sign-ins slow down with the number of sessions.
  ScratchDir dir;
  const auto dataDir = dir.path() / "data";
  { SqliteStorage storage(dataDir); }
  SqliteConnection connection(dataDir / SqliteStorage::kFileName);
  for (const char* table : {"sessions", "recovery_codes"}) {
    auto plan =
        connection.prepare(std::string("EXPLAIN QUERY PLAN DELETE FROM ") + table + " WHERE expires_at <= 1");
    // A plan can have more than one row, so they are joined and the whole text is both searched
    // and printed if the check fails.
    std::string detail;
    while (plan.step()) detail += plan.text(3) + "\n";
    EXPECT_NE(detail.find("USING"), std::string::npos) << table << ": " << detail;
    EXPECT_NE(detail.find("INDEX"), std::string::npos) << table << ": " << detail;
  }
}

// ---- Statements a connection keeps ----

// A connection on a scratch file with a table of a few rows.
class SqliteKeptStatementTest : public ::testing::Test {
 protected:
  // The connection is opened in the body, when dir_ already exists, because file() builds its path
  // from it. Rows 1, 2 and 3 are what the expected lists below start from.
  SqliteKeptStatementTest() {
    connection_ = std::make_unique<SqliteConnection>(file());
    connection_->execute("CREATE TABLE t (n INTEGER PRIMARY KEY); INSERT INTO t VALUES (1), (2), (3)");
  }
  std::filesystem::path file() const { return dir_.path() / "kept.sqlite3"; }
  SqliteConnection& connection() { return *connection_; }
  // Destroys the connection, so neither connection() nor above() may be used after it.
  void close() { connection_.reset(); }

  // One constant for every use, since it is by asking again for the same text that a case reaches
  // the statement already kept.
  static constexpr std::string_view kAbove = "SELECT n FROM t WHERE n > ?1 ORDER BY n";

  // Returns the rows greater than the floor, so above(1) gives 2 and 3 on the initial table. The
  // statement's use ends when the function returns, which lets a case start another at once.
  std::vector<std::int64_t> above(std::int64_t floor) {
    auto statement = connection().kept(kAbove);
    statement.bind(1, floor);
    std::vector<std::int64_t> rows;
    while (statement.step()) rows.push_back(statement.integer(0));
    return rows;
  }

 private:
  ScratchDir dir_;
  std::unique_ptr<SqliteConnection> connection_;
};

TEST_F(SqliteKeptStatementTest, AUseLeftAfterItsFirstRowLeavesTheNextUseFreshAndHoldsNoSnapshot) {
  {
    // Only one of three rows is read before the block ends, so the statement is given up in the
    // middle of its result.
    auto first = connection().kept(kAbove);
    first.bind(1, std::int64_t{0});
    ASSERT_TRUE(first.step());
    EXPECT_EQ(first.integer(0), 1);
  }
  // Another connection's write lands, and is seen: the read begun above ended with its use.
  SqliteConnection(file()).execute("INSERT INTO t VALUES (4)");
  // Starting at 2 shows that the new floor replaced the old one and that the query began afresh;
  // the 4 shows that it reads the current data.
  EXPECT_EQ(above(1), (std::vector<std::int64_t>{2, 3, 4}));
}

TEST_F(SqliteKeptStatementTest, ANestedUseOfTheSameTextRunsBesideTheOuterOne) {
  auto outer = connection().kept(kAbove);
  outer.bind(1, std::int64_t{0});
  std::vector<std::vector<std::int64_t>> inner;
  while (outer.step()) inner.push_back(above(outer.integer(0)));
  // The outer query yields 1, 2 and 3, and the inner one runs with each as its floor, giving {2,
  // 3}, {3} and nothing. If both shared one statement, the inner binding and stepping would
  // disturb the outer loop.
  EXPECT_EQ(inner, (std::vector<std::vector<std::int64_t>>{{2, 3}, {3}, {}}));
}

TEST_F(SqliteKeptStatementTest, AFailedRunLeavesTheStatementUsable) {
  constexpr std::string_view insert = "INSERT INTO t VALUES (?1)";
  // The value 2 is already a primary key in the table, so the insert fails when it runs.
  EXPECT_THROW(connection().kept(insert).bind(1, std::int64_t{2}).run(), server::StorageError);
  connection().kept(insert).bind(1, std::int64_t{5}).run();
  // The second insert used the same text as the failed one; its row is the only one above 3.
  EXPECT_EQ(above(3), (std::vector<std::int64_t>{5}));
}

TEST_F(SqliteKeptStatementTest, ClosingWithKeptStatementsClosesTheFile) {
  // Leaves a read statement kept on the connection, so that closing has to deal with it as well as
  // with the insert below.
  above(0);
  {
    // The transaction refers to the connection, so its block has to end before close().
    SqliteConnection::Transaction transaction(connection());
    connection().kept("INSERT INTO t VALUES (?1)").bind(1, std::int64_t{6}).run();
    transaction.commit();
  }
  close();
  // SQLite folds the journal into the file and removes it only when its last connection closes.
  EXPECT_FALSE(std::filesystem::exists(file().string() + "-wal"));
  SqliteConnection reopened(file());
  auto count = reopened.prepare("SELECT COUNT(*) FROM t");
  ASSERT_TRUE(count.step());
  // The three initial rows and the 6: the committed row reached the file itself.
  EXPECT_EQ(count.integer(0), 4);
}

TEST_P(StorageTest, AnEmptyStoreGetsEveryMigrationOnce) {
  // Nothing needs doing first, since SetUp has already opened the store once.
  EXPECT_EQ(store().recordedVersions(), allVersions());
}

TEST_P(StorageTest, ReopeningKeepsDataAndAppliesNothingTwice) {
  ASSERT_TRUE(storage().createAccount(account("A1", "device-1")));
  storage().writePlayerData({"A1", {{"PlayerName", "Ann"}}, {{"coinsLeaderboard", 5000}}});
  // Without this, reopening would overlap with the first storage, and the case would not show that
  // the data outlives it.
  close();
  Storage& reopened = reopen();
  EXPECT_EQ(store().recordedVersions(), allVersions());
  ASSERT_TRUE(reopened.findAccountBy(AccountIdentity::CustomId, "device-1"));
  EXPECT_EQ(reopened.readUserData("A1", {}).at("PlayerName"), "Ann");
  EXPECT_EQ(reopened.readStatistics("A1").at("coinsLeaderboard"), 5000);
}

// A store made by the first release: only the first migration, and an account in it.
class StorageMigrationTest : public ::testing::TestWithParam<Engine> {
 protected:
  // Unlike StorageTest, this leaves the store unopened, because opening it would run every
  // migration before the case could lay down an old schema.
  void SetUp() override {
    if (GetParam() == Engine::Postgres) {
      if (auto why = PostgresTestServer::unavailable()) GTEST_SKIP() << *why;
    }
    store_ = std::make_unique<StoreUnderTest>(GetParam());
  }
  std::unique_ptr<StoreUnderTest> store_;
};

TEST_P(StorageMigrationTest, StoreAtFirstVersionMigratesForwardKeepingItsAccounts) {
  // The version table is made by hand before the first migration's text is run, and the text is
  // the one for the engine under test.
  store_->execute("CREATE TABLE schema_version (version INTEGER NOT NULL)");
  store_->execute(std::string(store_->migrationText(server::schemaMigrations().front())));
  // Marks the first migration as done, so opening the store applies only the later ones to the
  // tables that already exist.
  store_->execute("INSERT INTO schema_version (version) VALUES (1)");
  store_->execute("INSERT INTO accounts (id, custom_id, created_at) VALUES ('OLD', 'old-device', 1)");
  const auto storage = store_->open();
  EXPECT_EQ(store_->recordedVersions(), allVersions());
  const auto old = storage->findAccountBy(AccountIdentity::CustomId, "old-device");
  ASSERT_TRUE(old);
  EXPECT_EQ(old->id, "OLD");
  storage->writePlayerData({"OLD", {{"Chats", ";'1'"}}, {}});
  EXPECT_EQ(storage->readUserData("OLD", {"Chats"}).at("Chats"), ";'1'");
}

TEST_P(StorageMigrationTest, StoreFromANewerServerIsRefused) {
  // The returned storage is destroyed at the end of this statement; what remains is a fully
  // migrated store with nothing holding it open.
  store_->open();
  // The number is pasted into the text because execute() takes no parameters. One past the newest
  // known version is already too new.
  store_->execute("INSERT INTO schema_version (version) VALUES (" + std::to_string(allVersions().back() + 1) + ")");
  EXPECT_THROW(store_->open(), server::StorageError);
}

// ---- Accounts ----

TEST_P(StorageTest, TakenIdentityOrIdCreatesNothing) {
  ASSERT_TRUE(storage().createAccount(account("A1", "device-1")));
  // This one fails on the custom id and the next on the id. Both engines must report that as false
  // and not as an exception.
  EXPECT_FALSE(storage().createAccount(account("A2", "device-1")));
  EXPECT_FALSE(storage().createAccount(account("A1", "device-2")));
  EXPECT_FALSE(storage().findAccount("A2"));
  EXPECT_FALSE(storage().findAccountBy(AccountIdentity::CustomId, "device-2"));
}

TEST_P(StorageTest, AccountsWithoutAnIdentityOfAKindDoNotClash) {
  ASSERT_TRUE(storage().createAccount(account("A1", "device-1")));
  ASSERT_TRUE(storage().createAccount(account("A2", "device-2")));
  // Two accounts that both lack an email must coexist, and a lookup with no email to go by must
  // find neither.
  EXPECT_FALSE(storage().findAccountBy(AccountIdentity::Email, ""));
}

TEST_P(StorageTest, AnAccountReadsBackAsItWasCreated) {
  StoredAccount full = account("A1", "device-1");
  full.email = "ann@example.com";
  full.passwordHash = "$argon2id$v=19$m=65536,t=3,p=1$c2FsdA$aGFzaA";
  full.socialId = "fb-1";
  full.displayName = "Ann";
  // no
  full.createdAt = 4'102'444'800;  // beyond 32 bits' worth of seconds
  ASSERT_TRUE(storage().createAccount(full));
  // Each pair is deduced as an identity and a const char*, so the literals may differ in length
  // and still share one list. All three lookups must lead to the same, complete account.
  for (const auto& [identity, value] : {std::pair{AccountIdentity::CustomId, "device-1"},
                                        std::pair{AccountIdentity::Email, "ann@example.com"},
                                        std::pair{AccountIdentity::SocialId, "fb-1"}}) {
    const auto found = storage().findAccountBy(identity, value);
    ASSERT_TRUE(found) << value;
    EXPECT_EQ(found->id, "A1");
    EXPECT_EQ(found->email, full.email);
    EXPECT_EQ(found->passwordHash, full.passwordHash);
    EXPECT_EQ(found->displayName, "Ann");
    EXPECT_EQ(found->createdAt, full.createdAt);
  }
  // Changes the hash alone; the account is then read by id, the one way of finding it that the
  // loop did not use.
  storage().setPasswordHash("A1", "$argon2id$new");
  EXPECT_EQ(storage().findAccount("A1")->passwordHash, "$argon2id$new");
}

TEST_P(StorageTest, MovingASocialIdTakesItFromItsHolder) {
  StoredAccount social = account("S1");
  social.socialId = "fb-1";
  ASSERT_TRUE(storage().createAccount(social));
  ASSERT_TRUE(storage().createAccount(account("G1", "device-1")));
  // G1 can receive the id only if S1 loses it, as two accounts may not hold the same one; S1 is
  // left in place without it.
  storage().moveSocialId("G1", "fb-1");
  EXPECT_EQ(storage().findAccountBy(AccountIdentity::SocialId, "fb-1")->id, "G1");
  EXPECT_EQ(storage().findAccount("S1")->socialId, "");
}

TEST_P(StorageTest, DisplayNamesAreUnique) {
  ASSERT_TRUE(storage().createAccount(account("A1", "d1")));
  ASSERT_TRUE(storage().createAccount(account("A2", "d2")));
  EXPECT_TRUE(storage().setDisplayName("A1", "A1"));
  EXPECT_TRUE(storage().setDisplayName("A1", "A1"));
  EXPECT_FALSE(storage().setDisplayName("A2", "A1"));
  EXPECT_EQ(storage().findAccount("A2")->displayName, "");
  // The name is free, so the false result comes from there being no such account.
  EXPECT_FALSE(storage().setDisplayName("nobody", "free name"));
}

// ---- User data ----

TEST_P(StorageTest, ReadsTheAskedKeysThatExist) {
  ASSERT_TRUE(storage().createAccount(account("A1", "d1")));
  storage().writePlayerData({"A1", {{"Chats", ""}, {"Emoji", ";'2'"}}, {}});
  // Updates one key of two: the write merges into what is stored and does not replace the
  // account's whole data.
  storage().writePlayerData({"A1", {{"Emoji", ";'2';'3'"}}, {}});
  const auto some = storage().readUserData("A1", {"Emoji", "Missing"});
  EXPECT_EQ(some, (std::map<std::string, std::string>{{"Emoji", ";'2';'3'"}}));
  // Asking for no key in particular returns them all, and for an unknown account the result is
  // empty, not an error.
  EXPECT_EQ(storage().readUserData("A1", {}).size(), 2u);
  EXPECT_TRUE(storage().readUserData("nobody", {}).empty());
}

TEST_P(StorageTest, TextsThatLookLikeSqlAreStoredAsTheyAre) {
  ASSERT_TRUE(storage().createAccount(account("A'1", "d'); DROP TABLE accounts; --")));
  // Contains quotes, a backslash, a non-ASCII letter and the placeholder forms of both engines, $1
  // and ?1. The account id, custom id, data key and statistic name carry quotes as well, so text
  // pasted into a statement anywhere on the way would break it or change the result.
  const std::string value = "'; DELETE FROM user_data; -- $1 ?1 \\ \"é\"";
  storage().writePlayerData({"A'1", {{"k'ey", value}}, {{"st'at", -1}}});
  EXPECT_EQ(storage().readUserData("A'1", {"k'ey"}).at("k'ey"), value);
  EXPECT_EQ(storage().readStatistics("A'1").at("st'at"), -1);
  EXPECT_EQ(storage().findAccountBy(AccountIdentity::CustomId, "d'); DROP TABLE accounts; --")->id, "A'1");
}

// ---- Leaderboards ----

class StorageLeaderboardTest : public StorageTest {
 protected:
  void SetUp() override {
    StorageTest::SetUp();
    // A skip in the base SetUp ends only that function. Without this check the next lines would
    // use a storage that was never opened.
    if (IsSkipped()) return;
    // Ranking by value, ties by id: B(900) C(900) E(700) A(500) D(100). Around a player,
    // floor((count - 1) / 2) entries come before it; at
    // either end of the board the window shifts to stay full.
    const std::map<std::string, std::int64_t> coins = {
        {"A", 500}, {"B", 900}, {"C", 900}, {"D", 100}, {"E", 700}};
    for (const auto& [id, value] : coins) {
      ASSERT_TRUE(storage().createAccount(account(id, "device-" + id)));
      storage().setDisplayName(id, id);
      // The "other" board holds each value negated, so it ranks the players in the opposite
      // direction.
      storage().writePlayerData({id, {}, {{"coinsLeaderboard", value}, {"other", -value}}});
    }
    // Exists as an account but on no board, which sets it apart from "nobody", who does not exist
    // at all; both must give an empty window.
    ASSERT_TRUE(storage().createAccount(account("NOVALUE", "device-none")));
  }

  // Turns a page into one comparable text such as "B@0 C@1 ", so a wrong order and a wrong
  // position both show in the failure message.
  static std::string ids(const std::vector<server::LeaderboardEntry>& entries) {
    std::string text;
    for (const auto& entry : entries) {
      text += entry.id + "@" + std::to_string(entry.position) + " ";
    }
    return text;
  }
};

TEST_P(StorageLeaderboardTest, TopPagesRankByValueThenId) {
  struct Row {
    std::int64_t start, count;
    std::string expected;
  };
  // The board has five entries: ten from position 3 give the two that are left, and two from
  // position 5 give none.
  const Row rows[] = {
      {0, 3, "B@0 C@1 E@2 "},
      {3, 10, "A@3 D@4 "},
      {0, 1, "B@0 "},
      {5, 2, ""},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(ids(storage().leaderboardTop("coinsLeaderboard", row.start, row.count)), row.expected)
        << "start " << row.start << " count " << row.count;
  }
  EXPECT_EQ(storage().leaderboardTop("coinsLeaderboard", 0, 1).front().value, 900);
  EXPECT_EQ(ids(storage().leaderboardTop("other", 0, 2)), "D@0 A@1 ");
}

TEST_P(StorageLeaderboardTest, AroundCentresThePlayerAndStaysFullAtTheEnds) {
  struct Row {
    std::string player;
    std::int64_t count;
    std::string expected;
  };
  // For B with 3, one entry should come before it, but B is first, so the window moves from -1 to
  // 0. For E with 2, floor(1 / 2) = 0 come before, so it begins with E itself at 2.
  const Row rows[] = {
      {"B", 1, "B@0 "},         {"A", 1, "A@3 "},
      {"A", 3, "E@2 A@3 D@4 "}, {"D", 3, "E@2 A@3 D@4 "},
      {"B", 3, "B@0 C@1 E@2 "}, {"C", 4, "B@0 C@1 E@2 A@3 "},
      {"E", 2, "E@2 A@3 "},     {"A", 10, "B@0 C@1 E@2 A@3 D@4 "},
      {"NOVALUE", 3, ""},       {"nobody", 3, ""},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(ids(storage().leaderboardAround("coinsLeaderboard", row.player, row.count)), row.expected)
        << row.player << " count " << row.count;
  }
}

TEST_P(StorageLeaderboardTest, TiesRankByTheIdsBytesNotByALocale) {
  // A locale's collation puts "a" next to "A" and may ignore "_"; byte order puts every capital first.
  for (const std::string id : {"a", "_", "Z"}) {
    ASSERT_TRUE(storage().createAccount(account(id, "device" + id)));
    // Ties with B and C at 900, so only the ids decide the order of these five.
    storage().writePlayerData({id, {}, {{"coinsLeaderboard", 900}}});
  }
  // The bytes are B 66, C 67, Z 90, _ 95 and a 97. The page of five ends there, before E with its
  // 700.
  EXPECT_EQ(ids(storage().leaderboardTop("coinsLeaderboard", 0, 5)), "B@0 C@1 Z@2 _@3 a@4 ");
}

// ---- Friends ----

TEST_P(StorageTest, FriendsListInTheOrderAddedWithDisplayNames) {
  for (std::string id : {"ME", "Z", "Y", "X"}) ASSERT_TRUE(storage().createAccount(account(id, id)));
  storage().setDisplayName("Y", "Y");
  EXPECT_TRUE(storage().addFriend("ME", "Z"));
  EXPECT_TRUE(storage().addFriend("ME", "Y"));
  EXPECT_TRUE(storage().addFriend("ME", "X"));
  EXPECT_FALSE(storage().addFriend("ME", "Y"));
  EXPECT_TRUE(storage().removeFriend("ME", "X"));
  EXPECT_FALSE(storage().removeFriend("ME", "X"));
  // Removing Z and adding it again puts it behind Y, so the list follows the latest adding and not
  // the first.
  EXPECT_TRUE(storage().removeFriend("ME", "Z"));
  EXPECT_TRUE(storage().addFriend("ME", "Z"));
  const auto friends = storage().listFriends("ME");
  ASSERT_EQ(friends.size(), 2u);
  EXPECT_EQ(friends[0].id, "Y");
  EXPECT_EQ(friends[0].displayName, "Y");
  EXPECT_EQ(friends[1].id, "Z");
  EXPECT_EQ(friends[1].displayName, "");
  // Being on someone's list does not put that person on one's own.
  EXPECT_TRUE(storage().listFriends("Z").empty());
}

// ---- Sessions and recovery codes ----

TEST_P(StorageTest, SessionsEndAtTheirExpiryAndWithTheirAccount) {
  ASSERT_TRUE(storage().createAccount(account("A1", "d1")));
  storage().storeSession({"h1", "A1", 100});
  storage().storeSession({"h2", "A1", 200});
  EXPECT_EQ(storage().findSession("h1", 99), "A1");
  // Found at 99 but not at 100: the moment of expiry is already too late.
  EXPECT_FALSE(storage().findSession("h1", 100));
  EXPECT_FALSE(storage().findSession("unknown", 0));
  storage().deleteExpired(150);
  // Asked about time 0, long before its expiry, h1 is still not found, so deleteExpired(150)
  // removed it; h2, which ends at 200, was kept.
  EXPECT_FALSE(storage().findSession("h1", 0));
  EXPECT_EQ(storage().findSession("h2", 150), "A1");
  storage().deleteSessionsOf("A1");
  EXPECT_FALSE(storage().findSession("h2", 150));
}

TEST_P(StorageTest, RecoveryCodesWorkOnceAndNotAfterExpiry) {
  ASSERT_TRUE(storage().createAccount(account("A1", "d1")));
  storage().storeRecoveryCode({"c1", "A1", 100});
  storage().storeRecoveryCode({"c2", "A1", 100});
  EXPECT_EQ(storage().takeRecoveryCode("c1", 99), "A1");
  EXPECT_FALSE(storage().takeRecoveryCode("c1", 99));
  EXPECT_FALSE(storage().takeRecoveryCode("c2", 100));
  // The attempt at 100 failed and yet used the code up, or it would be accepted here at time 0.
  EXPECT_FALSE(storage().takeRecoveryCode("c2", 0));
}

// ---- Callers on several threads ----

TEST_P(StorageTest, WritesFromManyThreadsAtOnceAllLand) {
  constexpr int kThreads = 8, kWrites = 25;
  ASSERT_TRUE(storage().createAccount(account("A1", "d1")));
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The thread number is captured by value because the loop goes on changing t. The rest is
    // captured by reference and stays alive because every thread is joined below.
    threads.emplace_back([&, t] {
      for (int i = 0; i < kWrites; ++i) {
        // An exception that left a thread's function would end the whole program, so failures are
        // counted and checked after the join.
        try {
          const std::string key = "t" + std::to_string(t) + "w" + std::to_string(i);
          // Each write adds a key of its own and also rewrites "last" and one statistic, so the
          // threads contend for the same rows while leaving a trace that can be counted.
          storage().writePlayerData({"A1", {{key, key}, {"last", key}}, {{"writes", t * kWrites + i}}});
          // A write must be visible to its own thread as soon as the call returns.
          if (storage().readUserData("A1", {key}).size() != 1) ++failures;
        } catch (const server::StorageError&) {
          ++failures;
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
  // 8 threads with 25 writes make 200 separate keys, and the shared "last" makes 201.
  EXPECT_EQ(storage().readUserData("A1", {}).size(), static_cast<std::size_t>(kThreads * kWrites + 1));
}

TEST_P(StorageTest, ASocialIdMovedToTwoAccountsAtOnceEndsWithExactlyOne) {
  constexpr int kAccounts = 6;
  for (int i = 0; i < kAccounts; ++i) ASSERT_TRUE(storage().createAccount(account("G" + std::to_string(i), "d" + std::to_string(i))));
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kAccounts; ++i) {
    threads.emplace_back([&, i] {
      try {
        // All six threads want the same unique value, so a move that collided with another and
        // gave up would count as a failure.
        storage().moveSocialId("G" + std::to_string(i), "fb-shared");
      } catch (const server::StorageError&) {
        ++failures;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
  int holders = 0;
  // The comparison is made first and adds 1 for a holder. Which account wins is left open, but
  // there must be exactly one.
  for (int i = 0; i < kAccounts; ++i) holders += storage().findAccount("G" + std::to_string(i))->socialId == "fb-shared";
  EXPECT_EQ(holders, 1);
}

// Each fixture class needs its own instantiation; the one for StorageTest does not cover the
// leaderboard cases, although their fixture derives from it.
INSTANTIATE_TEST_SUITE_P(Engines, StorageTest, ::testing::Values(Engine::Sqlite, Engine::Postgres), engineName);
INSTANTIATE_TEST_SUITE_P(Engines, StorageMigrationTest, ::testing::Values(Engine::Sqlite, Engine::Postgres),
                         engineName);
INSTANTIATE_TEST_SUITE_P(Engines, StorageLeaderboardTest, ::testing::Values(Engine::Sqlite, Engine::Postgres),
                         engineName);

// ---- PostgreSQL's own ----

class PostgresServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip here keeps the test body from running, so the bodies may use shared() without asking
    // again.
    if (auto why = PostgresTestServer::unavailable()) GTEST_SKIP() << *why;
  }
};

TEST_F(PostgresServerTest, AStoreOutlivesARestartOfItsServerWithoutLosingAWrite) {
  // The server is shared by the whole test binary, so the restart also cuts connections that
  // anything else still holds to it.
  auto& postgres = PostgresTestServer::shared();
  server::PostgresStorage storage(postgres.freshDatabase(), 3);
  ASSERT_TRUE(storage.createAccount(account("A1", "d1")));
  storage.writePlayerData({"A1", {{"Coins", "5000"}}, {}});
  postgres.killAndRestart();
  // The pooled connections died with the server; the next calls open new ones.
  EXPECT_EQ(storage.readUserData("A1", {}).at("Coins"), "5000");
  // Reading alone could succeed where writing does not, so the recovered storage must take a new
  // value too.
  storage.writePlayerData({"A1", {{"Coins", "6000"}}, {}});
  EXPECT_EQ(storage.readUserData("A1", {"Coins"}).at("Coins"), "6000");
}

TEST_F(PostgresServerTest, NodesStartingTogetherMigrateOnce) {
  const std::string address = PostgresTestServer::shared().freshDatabase();
  std::atomic<int> failures{0};
  std::vector<std::thread> nodes;
  for (int i = 0; i < 4; ++i) {
    nodes.emplace_back([&] {
      try {
        // Each thread opens a storage of its own on one empty database, as separate server
        // processes would, and the constructor does the migrating.
        server::PostgresStorage storage(address, 1);
      } catch (const server::StorageError&) {
        ++failures;
      }
    });
  }
  for (auto& node : nodes) node.join();
  EXPECT_EQ(failures.load(), 0);
  server::PostgresConnection connection(address);
  const auto versions = connection.run("SELECT version FROM schema_version ORDER BY version");
  // If two of the nodes had both run a migration, the table would hold more rows than there are
  // versions.
  ASSERT_EQ(versions.rows(), static_cast<int>(allVersions().size()));
}

// PostgreSQL's text cannot hold a NUL; the write is refused whole, its earlier values with it.
TEST_F(PostgresServerTest, ATextWithANulIsRefusedNotCutShortAndTheWriteIsUndone) {
  server::PostgresStorage storage(PostgresTestServer::shared().freshDatabase(), 1);
  ASSERT_TRUE(storage.createAccount(account("A1", "d1")));
  // The explicit length of 5 keeps the part after the NUL; built from the literal alone, the
  // string would end at "ab" and be accepted.
  EXPECT_THROW(storage.writePlayerData({"A1", {{"a", "written first"}, {"k", std::string("ab\0cd", 5)}}, {}}),
               server::StorageError);
  // The key "a" is valid by itself, so its absence shows that the whole write was rolled back.
  EXPECT_TRUE(storage.readUserData("A1", {}).empty());
  // The failed write must not leave the storage stuck in an aborted transaction.
  storage.writePlayerData({"A1", {{"a", "after"}}, {}});
  EXPECT_EQ(storage.readUserData("A1", {}).at("a"), "after");
}

TEST_F(PostgresServerTest, AnUnreachableServerIsAStorageError) {
  ScratchDir dir;
  // PostgreSQL's client library takes a host that is an absolute path as the folder of a Unix
  // socket; the scratch folder has none, so connecting fails without any network.
  EXPECT_THROW(server::PostgresStorage("postgresql:///none?host=" + dir.path().string(), 1), server::StorageError);
}

}  // namespace
}  // namespace server_test
