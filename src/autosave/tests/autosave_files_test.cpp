// Naming, rotation, listing and clearing of autosaves on real files with set times.

#include <gtest/gtest.h>

#include "src/autosave/autosave_files.h"
#include "src/autosave/tests/autosave_test_support.h"
#include "tests/support/scoped_env.h"

namespace tp::autosave {
namespace {

using namespace test;

// Fixture for rotation and listing with base name "Film": each test gets a fresh project from
// AutosaveTest, and its "Auto Saves" folder starts out missing.
class AutosaveFiles : public AutosaveTest {
protected:
  // Makes "Film-NN.bak" holding its own name, `age` seconds after a fixed day.
  fs::path make(const std::string& name, int age) {
    const fs::path path = saves / name;
    write_file(path, name);
    // A fixed modification time makes "oldest" and "newest" depend on `age` alone, not on how fast
    // the files were written; a larger age is newer.
    set_age(path, age);
    return path;
  }
  // Pads numbers below 10 to two digits, so 7 gives "Film-07.bak" and 12 gives "Film-12.bak"; 100
  // keeps all three digits.
  std::string name_of(int n) { return "Film-" + std::string(n < 10 ? "0" : "") + std::to_string(n) + ".bak"; }
  // Returns only the file name. After a failed call it returns an empty string, so the comparison
  // fails with a readable value instead of throwing from value().
  std::string next(std::uint32_t keep) {
    const auto path = next_autosave_path(project, "Film", keep);
    EXPECT_TRUE(path.ok()) << path.error();
    return path.ok() ? fs::path(path.value()).filename().string() : "";
  }
};

// Asking twice gives number 1 both times, so next_autosave_path creates the folder but puts no
// file under the name it answers.
TEST_F(AutosaveFiles, TheFirstAutosaveIsNumberOneAndTheFolderIsCreated) {
  EXPECT_EQ(next(10), "Film-01.bak");
  EXPECT_TRUE(fs::is_directory(saves));
  EXPECT_EQ(next_autosave_path(project, "Film", 10).value(), (saves / "Film-01.bak").string());
}

// Each row fills the folder, asks for the next path, then counts what is left. Rows with all
// numbers taken show the rule: the oldest are deleted until `keep` remain, and the oldest one left
// is reused. In "twelve", 11 and 12 are the two oldest and are deleted; 3 is then the oldest, so
// it is reused.
TEST_F(AutosaveFiles, RotationTable) {
  struct Case {
    const char* name;
    std::vector<int> present;  // numbers present; the age of each is its position (later = newer)
    std::uint32_t keep;
    std::string answer;
    std::size_t left;  // autosaves left after the call
  };
  // In "keep lowered to three", ten files have ages 0 to 9, so 1 to 7 are deleted and 8, the
  // oldest left, is reused. In "keep 0 counts as 1", 4 is older than 5, so 4 is deleted and 5 is
  // reused.
  const Case cases[] = {
      {"free numbers are used first", {1, 2, 3, 4}, 10, "Film-05.bak", 4},
      {"a gap is filled", {1, 3, 4}, 10, "Film-02.bak", 3},
      {"ten of ten: the oldest is reused", {7, 1, 2, 3, 4, 5, 6, 8, 9, 10}, 10, "Film-07.bak", 10},
      {"twelve: two deleted, the oldest left reused",
       {11, 12, 3, 1, 2, 4, 5, 6, 7, 8, 9, 10},
       10,
       "Film-03.bak",
       10},
      {"keep lowered to three", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 3, "Film-08.bak", 3},
      {"keep 0 counts as 1", {4, 5}, 0, "Film-05.bak", 1},
      {"keep 0 with nothing present", {}, 0, "Film-01.bak", 0},
      {"keep 500 counts as 99", {1, 2, 3}, 500, "Film-04.bak", 3},
  };
  for (const Case& c : cases) {
    // Each row starts from an empty folder, so files from the row before cannot change its answer.
    fs::remove_all(saves);
    for (std::size_t i = 0; i < c.present.size(); ++i) make(name_of(c.present[i]), static_cast<int>(i));
    EXPECT_EQ(next(c.keep), c.answer) << c.name;
    EXPECT_EQ(list_autosaves(project, "Film").size(), c.left) << c.name;
    // A reused file must still hold its own name: choosing a path deletes surplus files, but it
    // never empties or overwrites the one it answers.
    if (fs::exists(saves / c.answer)) {
      EXPECT_EQ(read_file(saves / c.answer), c.answer) << c.name << ": content kept";
    }
  }
  // The clamp checked directly: 0 becomes 1, 30 is kept, and 500 becomes 99.
  EXPECT_EQ(autosaves_to_keep(0), 1u);
  EXPECT_EQ(autosaves_to_keep(30), 30u);
  EXPECT_EQ(autosaves_to_keep(500), 99u);
}

// Ten autosaves count: 02 to 09, "Film-7.bak" and "Film-100.bak". The folder named "Film-01.bak"
// is not counted, but it still blocks number 1, so with 12 allowed the first free number is 10.
TEST_F(AutosaveFiles, OnlyFilesNamedBaseDashDigitsBakCount) {
  for (int n = 2; n <= 9; ++n) make(name_of(n), n);
  fs::create_directories(saves / "Film-01.bak");  // a folder: no autosave, but its name is taken
  make("Film-7.bak", 20);
  make("Film-100.bak", 21);
  for (const char* other : {"Film-01.BAK", "film-03.bak", "Film-01.bak.tmp", "Film-.bak", "Film-1a.bak",
                            "Film 01.bak", "Filmx-01.bak", "Other-01.bak"})
    make(other, 30);

  const auto list = list_autosaves(project, "Film");
  ASSERT_EQ(list.size(), 10u);
  // The list is newest first. Film-100 has the largest age, and modified_ms is the set time in
  // milliseconds.
  EXPECT_EQ(fs::path(list.front().path).filename(), "Film-100.bak");
  EXPECT_EQ(list.front().modified_ms, (1704067200ull + 21) * 1000);
  EXPECT_EQ(next(12), "Film-10.bak");
  // Rotation deletes counted autosaves only: keep 1 leaves the look-alikes alone.
  EXPECT_EQ(next(1), "Film-100.bak");
  for (const char* other : {"Film-01.BAK", "film-03.bak", "Film-01.bak.tmp", "Film-01.bak"})
    EXPECT_TRUE(fs::exists(saves / other)) << other;
}

// All six share one time, so list_autosaves must keep the order the directory listing gives
// instead of imposing its own.
TEST_F(AutosaveFiles, EqualTimesKeepTheFolderListingOrder) {
  for (int n = 1; n <= 6; ++n) make(name_of(n), 5);
  std::vector<std::string> listed;
  for (const auto& entry : fs::directory_iterator(saves)) listed.push_back(entry.path().string());
  std::vector<std::string> found;
  for (const AutosaveEntry& entry : list_autosaves(project, "Film")) found.push_back(entry.path);
  EXPECT_EQ(found, listed);
}

// newest_autosave gives an empty answer, never an error. That holds when there are no files and
// when the base name is refused.
TEST_F(AutosaveFiles, NewestAutosaveNeverFails) {
  EXPECT_FALSE(newest_autosave(project, "Film"));
  make(name_of(1), 3);
  make(name_of(2), 9);
  make(name_of(3), 1);
  const auto newest = newest_autosave(project, "Film");
  ASSERT_TRUE(newest);
  // Newest by time, not by number: 2 has age 9, the largest.
  EXPECT_EQ(newest->path, (saves / "Film-02.bak").string());
  EXPECT_FALSE(newest_autosave(project, "Fi\\lm"));
  EXPECT_FALSE(newest_autosave(project, "../Film"));
}

// These base names are refused before any file access: empty, "..", either slash, and a colon.
TEST_F(AutosaveFiles, BadBaseNamesAndAFolderInTheWayAreRefused) {
  for (const char* base : {"", "a..b", "a/b", "a\\b", "C:x"}) {
    auto path = next_autosave_path(project, base, 10);
    ASSERT_FALSE(path.ok());
    EXPECT_EQ(path.error(), std::string("Invalid name: ") + base);
    EXPECT_EQ(clear_autosaves(project, base).error(), std::string("Invalid name: ") + base);
  }
  // The refusals created nothing, not even the saves folder.
  EXPECT_FALSE(fs::exists(saves));
  // A regular file where the saves folder should go makes folder creation fail. The expected
  // message comes from the same call, so the test does not depend on the system's wording.
  write_file(saves, "a file named like the folder");
  std::error_code expected;
  fs::create_directories(saves, expected);
  EXPECT_EQ(next_autosave_path(project, "Film", 10).error(),
            "Failed to create Auto Saves: " + expected.message());
}

// Ten autosaves are deleted newest first. 10, 9 and 8 go, the removal of 7 fails, and 1 to 7
// remain because deletion stops at the first failure.
TEST_F(AutosaveFiles, ClearDeletesNewestFirstAndStopsAtTheFirstFailure) {
  for (int n = 1; n <= 10; ++n) make(name_of(n), n);  // 10 is the newest, 7 the fourth newest
  // The ".tmp" file is not an autosave, so clearing must leave it.
  make("Film-01.bak.tmp", 50);
  // Only removals whose path contains "Film-07.bak" fail; every other call goes to the real file
  // system.
  FailingFileSystem locked(FailingFileSystem::Call::remove, std::errc::device_or_resource_busy,
                           "Film-07.bak");
  const Status result = clear_autosaves(project, "Film", locked);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "Failed to delete the auto save: " +
                                std::make_error_code(std::errc::device_or_resource_busy).message());
  EXPECT_EQ(list_autosaves(project, "Film").size(), 7u);
  EXPECT_FALSE(fs::exists(saves / "Film-08.bak"));

  // Without the failing file system, the remaining seven are deleted.
  ASSERT_TRUE(clear_autosaves(project, "Film").ok());
  EXPECT_EQ(names_in(saves), std::vector<std::string>{"Film-01.bak.tmp"});
  // Clearing a project that does not exist succeeds.
  EXPECT_TRUE(clear_autosaves(temp / "nowhere", "Film").ok());
}

// The folder for untitled work is the data folder joined with the given identifier. It is only
// computed, never created.
TEST_F(AutosaveFiles, UntitledFolderLiesInTheDataFolderAndIsNotCreated) {
  const tp::test::ScopedEnv data("XDG_DATA_HOME", (temp / "data").string());
  const auto dir = untitled_autosave_dir("com.mirel.tessaplan");
  ASSERT_TRUE(dir.ok()) << dir.error();
  EXPECT_EQ(dir.value(), (temp / "data" / "com.mirel.tessaplan").string());
  EXPECT_FALSE(fs::exists(temp / "data"));

  // With neither variable set, no data folder can be found, and the answer is an error with this
  // lead-in.
  const tp::test::ScopedEnv no_data("XDG_DATA_HOME", std::nullopt);
  const tp::test::ScopedEnv no_home("HOME", std::nullopt);
  const auto missing = untitled_autosave_dir("com.mirel.tessaplan");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().rfind("Cannot get the data folder: ", 0), 0u) << missing.error();
}

}  // namespace
}  // namespace tp::autosave
