/*
 * Checks that the preference store brings every value back unchanged through its text file and
 * never takes values from a damaged one. Constructing a Prefs loads the file and save() writes it,
 * so the tests save with one object and read with a second on the same path. A file that can't be
 * read whole is renamed with a number, reported in the log, and the store starts empty but usable.
 * fillAwkward and expectAwkward list the same entries and have to be changed together.
 */
#include "engine/prefs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "support/scratch_dir.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using namespace testing_support;

// A store holding every awkward kind of entry the format has to carry.
void fillAwkward(Prefs& prefs) {
  prefs.setInt("GamesPlayed", 7);
  prefs.setInt("min", INT_MIN);
  prefs.setInt("max", INT_MAX);
  prefs.setString("LoggedType", "EmailAccount");
  prefs.setString("empty", "");
  // Covers the characters that would break a line-based, tab-separated file, along with the
  // backslash and two other control bytes.
  prefs.setString("escapes", "tab\there\nnew line\\back\r\x01\x7f end");
  prefs.setString("key with\ttab\nand line", "value");
  // The literal is split because a hex escape takes in as many hex digits as follow: "\x9f"
  // directly before "e" would be read as one longer escape.
  prefs.setString("unicode",
                  "Gr\xc3\xbc\xc3\x9f"
                  "e \xf0\x9f\x8e\xb2");
  // The lengths are given because a string built from a plain literal would stop at the NUL,
  // leaving just "nul".
  prefs.setString(std::string("nul\0key", 7), std::string("nul\0value", 9));
}

// The defaults passed here differ from the stored values, so a lost entry can't pass for a loaded
// one.
void expectAwkward(const Prefs& prefs) {
  EXPECT_EQ(prefs.getInt("GamesPlayed", 1), 7);
  EXPECT_EQ(prefs.getInt("min"), INT_MIN);
  EXPECT_EQ(prefs.getInt("max"), INT_MAX);
  EXPECT_EQ(prefs.getString("LoggedType"), "EmailAccount");
  EXPECT_TRUE(prefs.hasKey("empty"));
  // Stored empty text has to come back as empty, not as the default for a missing key.
  EXPECT_EQ(prefs.getString("empty", "default"), "");
  EXPECT_EQ(prefs.getString("escapes"), "tab\there\nnew line\\back\r\x01\x7f end");
  EXPECT_EQ(prefs.getString("key with\ttab\nand line"), "value");
  EXPECT_EQ(prefs.getString("unicode"),
            "Gr\xc3\xbc\xc3\x9f"
            "e \xf0\x9f\x8e\xb2");
  EXPECT_EQ(prefs.getString(std::string("nul\0key", 7)), std::string("nul\0value", 9));
}

// Directory iteration has no fixed order, so the names are sorted before they are compared.
std::vector<fs::path> filesIn(const fs::path& dir) {
  std::vector<fs::path> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(PrefsTest, ValuesSurviveReload) {
  ScratchDir dir;
  // The test doesn't create the "device" folder; save() has to.
  fs::path file = dir / "device/prefs.txt";
  {
    Log log;
    Prefs prefs(file, log);
    fillAwkward(prefs);
    ASSERT_TRUE(prefs.save());
    EXPECT_FALSE(prefs.unsaved());
  }
  // A new log, so that the emptiness check below is about the reload alone.
  Log log;
  Prefs reloaded(file, log);
  expectAwkward(reloaded);
  EXPECT_TRUE(log.lines().empty());
  EXPECT_EQ(filesIn(file.parent_path()), std::vector<fs::path>{"prefs.txt"}) << "no temp file left behind";
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  // Only the owner may read or write the file. The mask drops the file type bits that st_mode also
  // holds.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(PrefsTest, KindsAndDeletionsPersist) {
  ScratchDir dir;
  fs::path file = dir / "prefs.txt";
  Log log;
  {
    Prefs prefs(file, log);
    prefs.setInt("a", 1);
    prefs.setString("b", "text");
    // A key holds one value of one kind: the text replaces the integer stored under "a".
    prefs.setString("a", "now text");
    prefs.setInt("c", 3);
    prefs.deleteKey("c");
    ASSERT_TRUE(prefs.save());
  }
  Prefs reloaded(file, log);
  EXPECT_EQ(reloaded.getInt("a", -1), -1) << "a text entry read as an integer gives the default";
  EXPECT_EQ(reloaded.getString("a"), "now text");
  EXPECT_EQ(reloaded.getInt("b", 5), 5);
  EXPECT_FALSE(reloaded.hasKey("c"));

  reloaded.deleteAll();
  // deleteAll changes only the store in memory, so it too needs a save to reach the file.
  ASSERT_TRUE(reloaded.save());
  Prefs empty(file, log);
  EXPECT_FALSE(empty.hasKey("a"));
  EXPECT_FALSE(empty.hasKey("b"));
}

// Destroying a store doesn't save it. Changes made after the last save() are gone.
TEST(PrefsTest, UnsavedChangesAreNotWritten) {
  ScratchDir dir;
  fs::path file = dir / "prefs.txt";
  Log log;
  {
    Prefs prefs(file, log);
    prefs.setInt("kept", 1);
    ASSERT_TRUE(prefs.save());
    prefs.setInt("lost", 2);
    EXPECT_TRUE(prefs.unsaved());
  }
  Prefs reloaded(file, log);
  EXPECT_TRUE(reloaded.hasKey("kept"));
  EXPECT_FALSE(reloaded.hasKey("lost"));
}

// A damaged file's bytes and a name for the failure messages.
struct DamageCase {
  const char* name;
  std::string bytes;
};

TEST(PrefsTest, DamagedFileMovedAsideAndDefaultsUsed) {
  // A good file has the line "ludo-prefs 1", one line for each entry with kind, key and value
  // separated by tabs, and a last line with the number of entries. Each case breaks one rule:
  // 2147483648 is one more than INT_MAX, and the repeated key comes with a matching count of 2, so
  // only the repetition is at fault.
  const std::vector<DamageCase> cases = {
      {"empty", ""},
      {"garbage", "\x89PNG\r\n\x1a\n binary"},
      {"other version", "ludo-prefs 2\nend\t0\n"},
      {"no end line", "ludo-prefs 1\ni\tx\t1\n"},
      {"count mismatch", "ludo-prefs 1\ni\tx\t1\nend\t2\n"},
      {"integer overflow", "ludo-prefs 1\ni\tx\t2147483648\nend\t1\n"},
      {"integer with junk", "ludo-prefs 1\ni\tx\t12abc\nend\t1\n"},
      {"unknown kind", "ludo-prefs 1\nf\tx\t1.5\nend\t1\n"},
      {"bad escape", "ludo-prefs 1\ns\tx\tbad\\q\nend\t1\n"},
      {"cut escape", "ludo-prefs 1\ns\tx\tbad\\x4\nend\t1\n"},
      {"raw control byte", "ludo-prefs 1\ns\tx\ta\rb\nend\t1\n"},
      {"repeated key", "ludo-prefs 1\ni\tx\t1\ni\tx\t2\nend\t2\n"},
      {"empty key", "ludo-prefs 1\ni\t\t1\nend\t1\n"},
      {"extra field", "ludo-prefs 1\ni\tx\t1\t2\nend\t1\n"},
  };
  for (const DamageCase& c : cases) {
    // A fresh folder for each case keeps the number of the moved file at 1.
    ScratchDir dir;
    fs::path file = dir / "prefs.txt";
    writeFile(file, c.bytes);
    Log log;
    Prefs prefs(file, log);
    // One bad line discards the whole file; good entries beside it are not used.
    EXPECT_FALSE(prefs.hasKey("x")) << c.name;
    EXPECT_EQ(prefs.getInt("x", 42), 42) << c.name;
    EXPECT_FALSE(fs::exists(file)) << c.name;
    // The moved file keeps its exact bytes.
    EXPECT_EQ(readFile(dir / "prefs.txt.damaged-1"), c.bytes) << c.name;
    ASSERT_EQ(log.lines().size(), 1u) << c.name;
    EXPECT_NE(log.lines()[0].find("prefs.txt.damaged-1"), std::string::npos) << c.name;
    // The store must still work after the damage and be able to write a new file in the old place.
    prefs.setInt("x", 1);
    EXPECT_TRUE(prefs.save()) << c.name;
  }
}

// Every strict prefix of a good file must be seen as damaged, wherever the
// write was cut short.
TEST(PrefsTest, EveryTruncationDetected) {
  ScratchDir dir;
  fs::path file = dir / "prefs.txt";
  Log log;
  {
    Prefs prefs(file, log);
    fillAwkward(prefs);
    ASSERT_TRUE(prefs.save());
  }
  const std::string good = readFile(file);
  // Starts with an empty file and ends with one that lacks only its last byte. The loop stops
  // short of the full size, since the whole file is good.
  for (std::size_t cut = 0; cut < good.size(); ++cut) {
    writeFile(file, good.substr(0, cut));
    Log cutLog;
    Prefs prefs(file, cutLog);
    EXPECT_FALSE(prefs.hasKey("GamesPlayed")) << "cut at " << cut;
    // The damaged file is moved away each round, so the next round writes a new one.
    EXPECT_FALSE(fs::exists(file)) << "cut at " << cut;
  }
}

// Each inner block builds a store just to make it load. The second move has to take the next
// number, or it would overwrite the first damaged file.
TEST(PrefsTest, SecondDamageKeepsTheFirst) {
  ScratchDir dir;
  fs::path file = dir / "prefs.txt";
  Log log;
  writeFile(file, "first damage");
  { Prefs prefs(file, log); }
  writeFile(file, "second damage");
  { Prefs prefs(file, log); }
  EXPECT_EQ(readFile(dir / "prefs.txt.damaged-1"), "first damage");
  EXPECT_EQ(readFile(dir / "prefs.txt.damaged-2"), "second damage");
  EXPECT_TRUE(log.contains("prefs.txt.damaged-2"));
}

TEST(PrefsTest, FailedSaveKeepsPreviousFile) {
  ScratchDir dir;
  fs::path file = dir / "prefs.txt";
  Log log;
  Prefs prefs(file, log);
  prefs.setInt("x", 1);
  ASSERT_TRUE(prefs.save());
  const std::string before = readFile(file);

  // A regular file stands where the folder should be, so the save fails whatever rights the user
  // running the test has.
  writeFile(dir / "blocker", "a file where a folder is needed");
  Prefs blocked(dir / "blocker/prefs.txt", log);
  blocked.setInt("x", 2);
  EXPECT_FALSE(blocked.save());
  // The change still counts as unsaved after a failure, so a later save can try again.
  EXPECT_TRUE(blocked.unsaved());
  EXPECT_TRUE(log.contains("could not save"));
  EXPECT_EQ(readFile(file), before);
}

// An empty key is ignored with a log line, for both kinds. It must not mark the store as changed,
// or there would be something to save.
TEST(PrefsTest, EmptyKeyRefused) {
  ScratchDir dir;
  Log log;
  Prefs prefs(dir / "prefs.txt", log);
  prefs.setInt("", 1);
  prefs.setString("", "x");
  EXPECT_FALSE(prefs.hasKey(""));
  EXPECT_FALSE(prefs.unsaved());
  EXPECT_TRUE(log.contains("empty key"));
}

}  // namespace
}  // namespace engine
