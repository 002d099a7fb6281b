/*
 * Tests checking, writing, refreshing and installing the cut-sync script in each installation's
 * Scripts folder. ProtectedFolders makes chosen folders refuse new files, since the tests run as
 * root and permissions cannot; FakeElevator replaces the elevated relaunch and, when it grants,
 * calls install_ae_scripts_only, which writes through the real file system and so gets past the
 * refusal the way an elevated copy would. Installation trees come from AeRoots and add_install, so
 * discovery sees only the test's folders.
 */
#include "src/aftereffects/script_install.h"

#include <set>

#include <gtest/gtest.h>

#include "src/aftereffects/cutsync_script.h"
#include "src/aftereffects/tests/ae_tree.h"
#include "src/i18n/messages.h"

namespace tp::ae {
namespace {

namespace fs = std::filesystem;
using test::add_install;
using test::AeRoots;
using test::read_file;

// Folders that refuse new files unless the program runs elevated (the tests run as root, so
// permissions cannot do it).
class ProtectedFolders : public storage::FileSystem {
public:
  // Folders to refuse, matched exactly against the parent of each file being created.
  std::set<fs::path> folders;
  std::error_code create(const fs::path& path, int& fd) override {
    // Only creating a file is refused; every other call goes to the real file system.
    if (folders.contains(path.parent_path())) return std::make_error_code(std::errc::permission_denied);
    return storage::FileSystem::create(path, fd);
  }
};

// Stands in for pkexec: records the call and, unless the user declines, runs the
// install-only start with rights, as the elevated copy does.
class FakeElevator : public Elevator {
public:
  // Grant writes and exits 0, Decline exits 126 without writing, Missing means the elevation tool
  // could not start, and GrantButExitNonZero writes everything yet exits 1.
  enum class Answer { Grant, Decline, Missing, GrantButExitNonZero };
  Answer answer = Answer::Grant;
  // When set, own_executable fails with this text instead of answering a path.
  std::optional<std::string> own_path_error;
  // The executable passed to each elevated run, one entry per run.
  std::vector<fs::path> runs;

  Outcome<fs::path> own_executable() override {
    if (own_path_error) return Error{*own_path_error};
    return fs::path("/opt/tessaplan/tessaplan");
  }
  std::optional<int> run_install_only(const fs::path& exe) override {
    runs.push_back(exe);
    switch (answer) {
    case Answer::Missing:
      return std::nullopt;
    case Answer::Decline:
      return 126;
    case Answer::GrantButExitNonZero:
      // install_ae_scripts_only writes through the real file system, not the guarded one handed to
      // install_ae_scripts, so this write succeeds.
      install_ae_scripts_only();
      return 1;
    case Answer::Grant:
      install_ae_scripts_only();
      return 0;
    }
    // Only reached for a value outside the listed answers.
    return std::nullopt;
  }
};

// A Scripts folder sits beside the program file in "Support Files".
fs::path scripts_of(const fs::path& exe) { return exe.parent_path() / "Scripts"; }

void put_script(const fs::path& exe, const std::string& bytes) {
  fs::create_directories(scripts_of(exe));
  std::ofstream(scripts_of(exe) / std::string(kCutSyncFileName), std::ios::binary) << bytes;
}

// Only identical bytes count as installed: line feeds without carriage returns, the first three
// bytes (the byte-order mark) dropped, one flipped bit and an empty file are all outdated, and an
// absent file is neither installed nor outdated.
TEST(AeScriptStates, ComparesTheInstalledBytesExactly) {
  tp::test::TempDir dir;
  const std::string current = cutsync_script_text();
  std::string changed = current;
  // XOR with 1 flips the lowest bit of the middle byte, a change of exactly one byte.
  changed[changed.size() / 2] ^= 1;
  std::string lf;
  for (char c : current)
    if (c != '\r') lf += c;
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"current", current},  {"lf", lf},    {"no-bom", current.substr(3)},
      {"one-byte", changed}, {"empty", ""}, {"missing", std::nullopt},
  };
  std::vector<AeScriptsDir> dirs;
  for (const auto& [name, bytes] : cases) {
    dirs.push_back({name, dir / name});
    fs::create_directories(dir / name);
    if (bytes) std::ofstream(dir / name / std::string(kCutSyncFileName), std::ios::binary) << *bytes;
  }
  const std::vector<AeScriptStatus> states = ae_script_states(dirs, current);
  ASSERT_EQ(states.size(), dirs.size());
  EXPECT_TRUE(states[0].installed && !states[0].outdated);
  for (std::size_t i = 1; i < 5; ++i)
    EXPECT_TRUE(!states[i].installed && states[i].outdated) << states[i].name;
  EXPECT_TRUE(!states[5].installed && !states[5].outdated);
}

// The differing 2025 copy is rewritten to the current text, while the 2024 installation with no
// copy gets no Scripts folder at all; results come newest first.
TEST(RefreshAeScripts, RewritesOldCopiesAndLeavesMissingOnesMissing) {
  AeRoots roots;
  const fs::path old_copy = add_install(roots.w6432(), "Adobe After Effects 2025");
  const fs::path none = add_install(roots.w6432(), "Adobe After Effects 2024");
  put_script(old_copy, "// an old version\n");

  const std::vector<AeScriptStatus> states = refresh_ae_scripts();
  ASSERT_EQ(states.size(), 2u);
  EXPECT_EQ(states[0].name, "Adobe After Effects 2025");
  EXPECT_TRUE(states[0].installed);
  EXPECT_EQ(read_file(scripts_of(old_copy) / std::string(kCutSyncFileName)), cutsync_script_text());
  EXPECT_FALSE(states[1].installed || states[1].outdated);
  EXPECT_FALSE(fs::exists(scripts_of(none)));
}

// A copy whose rewrite is refused is still reported as outdated afterwards.
TEST(RefreshAeScripts, ReportsACopyItCannotRewriteAsOutdated) {
  AeRoots roots;
  const fs::path exe = add_install(roots.w6432(), "Adobe After Effects 2025");
  put_script(exe, "// old\n");
  ProtectedFolders guarded;
  guarded.folders.insert(scripts_of(exe));
  const std::vector<AeScriptStatus> states = refresh_ae_scripts(guarded);
  ASSERT_EQ(states.size(), 1u);
  EXPECT_TRUE(states[0].outdated);
}

// With every folder writable nothing is elevated, and each Scripts folder holds exactly one entry,
// so the fresh file was moved over and left no temporary beside it.
TEST(InstallAeScripts, WritesEveryWritableInstallationWithoutElevating) {
  AeRoots roots;
  const fs::path a = add_install(roots.w6432(), "Adobe After Effects 2025");
  const fs::path b = add_install(roots.files(), "Adobe After Effects 2024");
  FakeElevator elevator;
  const auto answer = install_ae_scripts(elevator);
  ASSERT_TRUE(answer.ok()) << answer.error();
  ASSERT_EQ(answer.value().size(), 2u);
  for (const AeScriptStatus& state : answer.value()) EXPECT_TRUE(state.installed) << state.name;
  EXPECT_TRUE(elevator.runs.empty());
  EXPECT_EQ(read_file(scripts_of(b) / std::string(kCutSyncFileName)), cutsync_script_text());
  // Only the script itself is left: no temporary file beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(scripts_of(a)), fs::directory_iterator()), 1);
}

// Two refused folders still cause one elevated run, started with the program's own path, and
// afterwards every installation reads as installed.
TEST(InstallAeScripts, ElevatesOnceForAllProtectedInstallations) {
  AeRoots roots;
  const fs::path a = add_install(roots.w6432(), "Adobe After Effects 2025");
  const fs::path b = add_install(roots.w6432(), "Adobe After Effects 2024");
  const fs::path open = add_install(roots.files(), "Adobe After Effects 2023");
  ProtectedFolders guarded;
  guarded.folders = {scripts_of(a), scripts_of(b)};
  FakeElevator elevator;
  const auto answer = install_ae_scripts(elevator, guarded);
  ASSERT_TRUE(answer.ok()) << answer.error();
  EXPECT_EQ(elevator.runs, std::vector<fs::path>{"/opt/tessaplan/tessaplan"});
  for (const AeScriptStatus& state : answer.value()) EXPECT_TRUE(state.installed) << state.name;
}

// Declining, a missing tool and a non-zero exit all fail with the same message; with
// GrantButExitNonZero every copy was written, so the exit code alone decides that case.
TEST(InstallAeScripts, FailsWhenElevationDoesNotServeEveryInstallation) {
  using Answer = FakeElevator::Answer;
  for (const Answer answer : {Answer::Decline, Answer::Missing, Answer::GrantButExitNonZero}) {
    AeRoots roots;
    const fs::path locked = add_install(roots.w6432(), "Adobe After Effects 2025");
    const fs::path open = add_install(roots.w6432(), "Adobe After Effects 2024");
    ProtectedFolders guarded;
    guarded.folders = {scripts_of(locked)};
    FakeElevator elevator;
    elevator.answer = answer;
    const auto result = install_ae_scripts(elevator, guarded);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), i18n::text("ae.install_not_permitted"));
    // What the first attempt could write stays written.
    EXPECT_EQ(read_file(scripts_of(open) / std::string(kCutSyncFileName)), cutsync_script_text());
  }
}

// A zero exit with a copy still different fails too, so success needs both a zero exit and every
// copy current afterwards.
TEST(InstallAeScripts, FailsWhenTheElevatedCopyExitsCleanlyButACopyStillDiffers) {
  AeRoots roots;
  const fs::path exe = add_install(roots.w6432(), "Adobe After Effects 2025");
  ProtectedFolders guarded;
  guarded.folders = {scripts_of(exe)};
  // The elevated copy is refused too: it "succeeds" without writing anything.
  class Powerless : public FakeElevator {
    std::optional<int> run_install_only(const fs::path& path) override {
      runs.push_back(path);
      return 0;
    }
  } elevator;
  const auto result = install_ae_scripts(elevator, guarded);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), i18n::text("ae.install_not_permitted"));
}

// The error from own_executable is answered as it stands, and no elevated run is tried.
TEST(InstallAeScripts, AnswersTheSystemTextWhenTheProgramPathIsUnknown) {
  AeRoots roots;
  const fs::path exe = add_install(roots.w6432(), "Adobe After Effects 2025");
  ProtectedFolders guarded;
  guarded.folders = {scripts_of(exe)};
  FakeElevator elevator;
  elevator.own_path_error = "No such file or directory";
  const auto result = install_ae_scripts(elevator, guarded);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "No such file or directory");
  EXPECT_TRUE(elevator.runs.empty());
}

// With no installation, installing fails with the not-found message and both the status and the
// refresh lists are empty.
TEST(InstallAeScripts, SaysAfterEffectsWasNotFound) {
  AeRoots roots;
  FakeElevator elevator;
  const auto result = install_ae_scripts(elevator);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), i18n::text("ae.not_found"));
  EXPECT_TRUE(ae_script_status().empty());
  EXPECT_TRUE(refresh_ae_scripts().empty());
}

// The missing Scripts folder of 2025 is created, and the symbolic link at the script's name in
// 2024 is replaced by a regular file while the file it pointed to keeps its text.
TEST(InstallAeScriptsOnly, CreatesMissingScriptsFoldersAndReplacesALinkInsteadOfWritingThroughIt) {
  AeRoots roots;
  const fs::path a = add_install(roots.w6432(), "Adobe After Effects 2025");
  const fs::path b = add_install(roots.files(), "Adobe After Effects 2024");
  fs::create_directories(scripts_of(b));
  std::ofstream(roots.dir() / "elsewhere.txt") << "keep me";
  fs::create_symlink(roots.dir() / "elsewhere.txt", scripts_of(b) / std::string(kCutSyncFileName));

  install_ae_scripts_only();
  EXPECT_EQ(read_file(scripts_of(a) / std::string(kCutSyncFileName)), cutsync_script_text());
  EXPECT_FALSE(fs::is_symlink(scripts_of(b) / std::string(kCutSyncFileName)));
  EXPECT_EQ(read_file(scripts_of(b) / std::string(kCutSyncFileName)), cutsync_script_text());
  EXPECT_EQ(read_file(roots.dir() / "elsewhere.txt"), "keep me");
}

}  // namespace
}  // namespace tp::ae
