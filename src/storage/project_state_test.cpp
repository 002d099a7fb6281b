/*
 * Tests the project folder state, the Exports folder, start-up candidates, path existence,
 * modification times and the default projects folder against real temporary folders. Start-up
 * tests run with the working folder moved into a fresh folder, so that bare names resolve there.
 * Modification times are set with `utimensat`, and the platform's Documents lookup is steered
 * through HOME and XDG_CONFIG_HOME.
 */
#include "src/storage/project_state.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <vector>

#include <gtest/gtest.h>

#include "src/platform/user_dirs.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace tp::storage {
namespace {

namespace fs = std::filesystem;

// Creates the file, or truncates it, with one byte of content.
void touch(const fs::path& path) { std::ofstream(path) << "x"; }

// Runs the test body with the process's working folder in a fresh folder.
class InTempFolder : public ::testing::Test {
protected:
  // Members are built before the body runs, so the temporary folder exists before it becomes the
  // working folder.
  InTempFolder() : old_(fs::current_path()) { fs::current_path(dir_.path()); }
  // The destructor body runs before the members are destroyed, so the working folder is restored
  // before the temporary folder goes away.
  ~InTempFolder() override { fs::current_path(old_); }
  test::TempDir dir_;

private:
  fs::path old_;
};

TEST(ProjectDirState, AnswersTheStoredFolderOnlyWhileItIsAFolder) {
  test::TempDir dir;
  ProjectDir state;
  EXPECT_EQ(current_project_dir(state), std::nullopt);

  // A freshly set folder is answered as stored.
  set_project_dir(state, dir.path().string());
  EXPECT_EQ(current_project_dir(state), dir.path());

  touch(dir / "Film.tspl");
  // Storing a file is accepted, but it is never answered as a folder.
  set_project_dir(state, (dir / "Film.tspl").string());
  EXPECT_EQ(current_project_dir(state), std::nullopt);

  // A path that does not exist is stored but answered as none.
  set_project_dir(state, (dir / "gone").string());
  EXPECT_EQ(current_project_dir(state), std::nullopt);

  set_project_dir(state, dir.path().string());
  // Clearing the folder wins over the folder set just before.
  set_project_dir(state, std::nullopt);
  EXPECT_EQ(current_project_dir(state), std::nullopt);
}

TEST(ProjectDirState, ExportsFolderIsCreatedInsideTheProjectButNeverTheProjectItself) {
  test::TempDir dir;
  ProjectDir state;
  EXPECT_EQ(exports_dir(state), std::nullopt);

  const fs::path project = dir / "Film";
  fs::create_directory(project);
  set_project_dir(state, project.string());
  EXPECT_EQ(exports_dir(state), project / "Exports");
  EXPECT_TRUE(fs::is_directory(project / "Exports"));
  // The second call takes the `EEXIST` branch and still answers the folder.
  EXPECT_EQ(exports_dir(state), project / "Exports");  // an existing folder is fine

  fs::remove_all(project);
  // With the project removed, the answer is none, and the next line checks that the project folder
  // was not created again.
  EXPECT_EQ(exports_dir(state), std::nullopt);
  EXPECT_FALSE(fs::exists(project));

  fs::create_directory(project);
  // `mkdir` fails with `EEXIST`, but the `stat` check finds a file, so the answer is none.
  touch(project / "Exports");  // a file in the way
  EXPECT_EQ(exports_dir(state), std::nullopt);
}

TEST_F(InTempFolder, StartupCandidatesNeedTheRightEndingAndAnExistingFile) {
  for (const char* name :
       {"film.tspl", "FILM2.TSPL", "Mixed.TsPl", "old.bak", ".bak", "project.json", "myproject.json"})
    touch(name);
  fs::create_directory("folder.tspl");
  touch("notes.txt");
  // The file exists, yet its name is not UTF-8, so it is refused before any `stat`.
  touch("\xFF\xFE.tspl");  // a name that is not text
  fs::create_symlink("film.tspl", "link.tspl");
  // Resolves to a folder, so it is no candidate.
  fs::create_symlink("folder.tspl", "dirlink.tspl");
  // `stat` fails on the missing target.
  fs::create_symlink("nowhere.tspl", "dangling.tspl");

  // "film.tspl " fails only on its ending. The last case ends in ".tspl" and would reach the
  // existing "film.tspl" at the NUL, so only the NUL check refuses it.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"", false},
      {"film.tspl", true},
      {"FILM2.TSPL", true},
      {"Mixed.TsPl", true},
      {"old.bak", true},
      {".bak", true},
      {"project.json", true},
      {"myproject.json", true},
      {(dir_ / "film.tspl").string(), true},
      {"missing.tspl", false},
      {"folder.tspl", false},
      {"notes.txt", false},
      {"film.tspl ", false},
      {"\xFF\xFE.tspl", false},
      {"link.tspl", true},
      {"dirlink.tspl", false},
      {"dangling.tspl", false},
      {std::string("film.tspl\0.tspl", 15), false},
  };
  for (const auto& [argument, expected] : cases)
    EXPECT_EQ(is_startup_candidate(argument), expected) << argument;
}

TEST_F(InTempFolder, StartupFileIsTheFirstCandidateAfterTheProgramPath) {
  touch("Found.TSPL");
  touch("second.tspl");
  touch("prog.tspl");
  // "prog.tspl" exists but is skipped as the program path. "missing.tspl" fails `stat`, and
  // "--flag" fails the ending, so "Found.TSPL" is returned with its case unchanged.
  const std::vector<std::string> args = {"prog.tspl", "missing.tspl", "--flag", "Found.TSPL", "second.tspl"};
  EXPECT_EQ(startup_file(args), "Found.TSPL");
  EXPECT_EQ(startup_file(std::vector<std::string>{"prog.tspl"}), std::nullopt);
  // An empty list never enters the loop.
  EXPECT_EQ(startup_file(std::vector<std::string>{}), std::nullopt);
  EXPECT_EQ(startup_file(std::vector<std::string>{"tessaplan", "missing.tspl"}), std::nullopt);
}

TEST(PathExists, FollowsLinksAndNeverFails) {
  test::TempDir dir;
  touch(dir / "a.png");
  fs::create_symlink(dir / "nowhere", dir / "dangling");
  EXPECT_TRUE(path_exists((dir / "a.png").string()));
  EXPECT_TRUE(path_exists(dir.path().string()));
  EXPECT_FALSE(path_exists((dir / "b.png").string()));
  // The link itself exists, but `stat` follows it to nothing.
  EXPECT_FALSE(path_exists((dir / "dangling").string()));
  // `stat` fails on empty text.
  EXPECT_FALSE(path_exists(""));
}

TEST(FileModifiedMs, CountsWholeMillisecondsFrom1970AndNothingBefore) {
  test::TempDir dir;
  const fs::path file = dir / "a.tspl";
  touch(file);
  struct Case {
    timespec mtime;
    std::optional<std::uint64_t> expected;
  };
  // Traces: 999,900 ns is cut to 0 ms; 1,700,000,000 s and 123,456,789 ns give 1,700,000,000,000 +
  // 123 ms; any negative second count gives none, whatever the nanoseconds.
  const std::vector<Case> cases = {
      {{0, 0}, 0},
      {{0, 999'900}, 0},  // 9,999 units of 100 ns
      {{0, 1'000'000}, 1},
      {{1, 500'000'000}, 1500},
      {{1'700'000'000, 123'456'789}, 1'700'000'000'123ULL},
      {{-1, 999'999'999}, std::nullopt},  // one nanosecond before 1970
      {{-86'400 * 365, 0}, std::nullopt},
  };
  for (const Case& c : cases) {
    const timespec times[2] = {c.mtime, c.mtime};
    // Sets both the access and the modification time to the case's value, following links.
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    EXPECT_EQ(file_modified_ms(file.string()), c.expected) << c.mtime.tv_sec << "." << c.mtime.tv_nsec;
  }
  EXPECT_EQ(file_modified_ms((dir / "missing").string()), std::nullopt);
}

TEST(DefaultProjectsDir, CreatesTheFolderUnderDocumentsOnEveryCallWhenMissing) {
  test::TempDir dir;
  const fs::path documents = dir / "home" / "Documents";
  // Neither "home" nor "Documents" exists yet; `create_directories` makes the whole chain.
  const auto answer = default_projects_dir(Outcome<fs::path>(documents));
  ASSERT_TRUE(answer.ok()) << answer.error();
  EXPECT_EQ(answer.value(), (documents / "Tessaplan Projects").string());
  EXPECT_TRUE(fs::is_directory(documents / "Tessaplan Projects"));
  // A call that finds the folder already there succeeds and gives the same text.
  EXPECT_EQ(default_projects_dir(Outcome<fs::path>(documents)).value(), answer.value());
  // Removes the now-empty folder so the next call must create it again.
  fs::remove(documents / "Tessaplan Projects");
  EXPECT_TRUE(default_projects_dir(Outcome<fs::path>(documents)).ok());
  EXPECT_TRUE(fs::is_directory(documents / "Tessaplan Projects"));
}

TEST(DefaultProjectsDir, FailuresCarryTheLocalisedLeadInAndTheCause) {
  test::TempDir dir;
  // No language reported yet: the host speaks Japanese.
  const auto unknown = default_projects_dir(Outcome<fs::path>(Error{"no home folder is known"}));
  ASSERT_FALSE(unknown.ok());
  // The error is the localised lead-in, ": ", and then the cause passed in.
  EXPECT_EQ(unknown.error(), "ドキュメントフォルダを取得できません: no home folder is known");

  touch(dir / "Documents");  // a file where the folder should be
  const auto blocked = default_projects_dir(Outcome<fs::path>(dir / "Documents"));
  ASSERT_FALSE(blocked.ok());
  // The lead-in comes first, and the size check below shows that a non-empty system message
  // follows it.
  EXPECT_EQ(blocked.error().rfind("フォルダ作成に失敗: ", 0), 0u) << blocked.error();
  EXPECT_GT(blocked.error().size(), std::string("フォルダ作成に失敗: ").size());
}

TEST(DefaultProjectsDir, UsesTheDesktopsDocumentsFolderElseDocumentsInHome) {
  test::TempDir dir;
  fs::create_directories(dir / "config");
  // The test expects "$HOME" in this setting to be read as the HOME set below.
  std::ofstream(dir / "config" / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
  const test::ScopedEnv home("HOME", dir.path().string());
  const test::ScopedEnv config("XDG_CONFIG_HOME", (dir / "config").string());
  const auto documents = platform::user_documents_dir();
  ASSERT_TRUE(documents.ok()) << documents.error();
  EXPECT_EQ(documents.value(), dir / "Dokumente");
  const auto answer = default_projects_dir();
  ASSERT_TRUE(answer.ok()) << answer.error();
  EXPECT_EQ(answer.value(), (dir / "Dokumente" / "Tessaplan Projects").string());
}

TEST(DefaultProjectsDir, FallsBackToDocumentsInHomeWithoutADesktopSetting) {
  test::TempDir dir;
  const test::ScopedEnv home("HOME", dir.path().string());
  // The config folder named here does not exist, so the lookup falls back to "Documents" in HOME.
  const test::ScopedEnv config("XDG_CONFIG_HOME", (dir / "config").string());
  const auto documents = platform::user_documents_dir();
  ASSERT_TRUE(documents.ok()) << documents.error();
  EXPECT_EQ(documents.value(), dir / "Documents");
}

}  // namespace
}  // namespace tp::storage
