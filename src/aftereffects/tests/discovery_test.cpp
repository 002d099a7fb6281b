/*
 * Tests how After Effects installations are found: the year read from a folder name, the list
 * built from the ProgramW6432 and ProgramFiles roots with its order and its handling of duplicates
 * and non-installations, the empty cases, and the pairing of each installation with its Scripts
 * folder. Each test builds its own temporary roots through AeRoots and add_install, which also
 * point both environment variables at them, so discovery sees only that test's tree.
 */
#include "src/aftereffects/discovery.h"

#include <gtest/gtest.h>

#include "src/aftereffects/tests/ae_tree.h"

namespace tp::ae {
namespace {

namespace fs = std::filesystem;
using test::add_install;
using test::AeRoots;

// The expectations fix the rules: the last digit run that reads as a year of 2000 or more wins
// ("2023 2024" gives 2024, "02024" gives 2024), a run too large to read is skipped ("99999999999
// 2022" gives 2022), "beta" in any letter case and even inside a word gives 0, and a name with no
// usable year gives 1.
TEST(AeInstallYear, ReadsTheYearFromTheFolderName) {
  const std::pair<const char*, std::uint32_t> cases[] = {
      {"Adobe After Effects 2024", 2024},
      {"Adobe After Effects CC 2019", 2019},
      {"Adobe After Effects 17.0 2020", 2020},
      {"Adobe After Effects 02024", 2024},
      {"Adobe After Effects 2023 2024", 2024},
      {"Adobe After Effects (Beta)", 0},
      {"Adobe After Effects 2025 BETA", 0},
      {"Adobe After Effects 2024 Alphabeta", 0},
      {"Adobe After Effects CS6", 1},
      {"Adobe After Effects 99999999999", 1},
      {"Adobe After Effects 99999999999 2022", 2022},
      {"Adobe After Effects", 1},
      // A non-ASCII digit (full-width ２) separates runs: "20" and "24" are both below 2000.
      {"Adobe After Effects 20\xEF\xBC\x92"
       "24",
       1},
  };
  // The folder name goes into the failure message so a failing case names itself.
  for (const auto& [name, year] : cases) EXPECT_EQ(ae_install_year(name), year) << name;
}

// Installations from both roots are merged into one list: years descending, then the yearless CS6
// folder as 1, then the beta folder as 0 last.
TEST(AfterEffectsVersions, ListsInstallationsNewestFirstBetaLast) {
  AeRoots roots;
  add_install(roots.w6432(), "Adobe After Effects 2023");
  add_install(roots.w6432(), "Adobe After Effects (Beta)");
  add_install(roots.files(), "Adobe After Effects 2025");
  add_install(roots.files(), "Adobe After Effects CS6");

  const std::vector<AeInstall> found = after_effects_versions();
  ASSERT_EQ(found.size(), 4u);
  EXPECT_EQ(found[0].name, "Adobe After Effects 2025");
  EXPECT_EQ(found[0].year, 2025u);
  // The path is that of the program file inside "Support Files", as a string, under the root it
  // was found in.
  EXPECT_EQ(found[0].path,
            (roots.files() / "Adobe/Adobe After Effects 2025/Support Files/AfterFX.exe").string());
  EXPECT_EQ(found[1].year, 2023u);
  EXPECT_EQ(found[2].year, 1u);
  EXPECT_EQ(found[3].year, 0u);
}

// Every folder here is refused: the name in lower case, a folder with no "Support Files", an
// AfterFX.exe that is a folder, and an AfterFX.exe outside "Support Files".
TEST(AfterEffectsVersions, SkipsFoldersThatAreNoInstallation) {
  AeRoots roots;
  add_install(roots.w6432(), "adobe after effects 2024");
  fs::create_directories(roots.w6432() / "Adobe/Adobe After Effects 2022");
  fs::create_directories(roots.w6432() / "Adobe/Adobe After Effects 2021/Support Files/AfterFX.exe");
  fs::create_directories(roots.w6432() / "Adobe/Adobe After Effects 2020/AfterFX.exe");
  EXPECT_TRUE(after_effects_versions().empty());
}

TEST(AfterEffectsVersions, ListsAnInstallationReachedTwiceOnceUnderTheFirstRoot) {
  tp::test::TempDir dir;
  add_install(dir / "pf", "Adobe After Effects 2024");
  // The same folder again through a second root spelled in other letter case; the paths
  // are compared without ASCII case, as on the system this stands in for.
  fs::create_directory_symlink(dir / "pf", dir / "PF");
  // ProgramW6432 is read first, so its spelling of the path is the one kept for the shared
  // installation.
  const tp::test::ScopedEnv a("ProgramW6432", (dir / "pf").string());
  const tp::test::ScopedEnv b("ProgramFiles", (dir / "PF").string());
  const std::vector<AeInstall> found = after_effects_versions();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].path, (dir / "pf/Adobe/Adobe After Effects 2024/Support Files/AfterFX.exe").string());
}

// Both are 2024, so the sort must be stable: the ProgramW6432 one found first stays first.
TEST(AfterEffectsVersions, KeepsTheOrderFoundForEqualYears) {
  AeRoots roots;
  add_install(roots.w6432(), "Adobe After Effects 2024");
  add_install(roots.files(), "Adobe After Effects 2024 (copy)");
  const std::vector<AeInstall> found = after_effects_versions();
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].name, "Adobe After Effects 2024");
  EXPECT_EQ(found[1].name, "Adobe After Effects 2024 (copy)");
}

// An unset variable and an empty one both count as no root.
TEST(AfterEffectsVersions, FindsNothingWithoutRoots) {
  const tp::test::ScopedEnv a("ProgramW6432", std::nullopt);
  const tp::test::ScopedEnv b("ProgramFiles", "");
  EXPECT_TRUE(adobe_folders().empty());
  EXPECT_TRUE(after_effects_versions().empty());
}

// The second entry is a bare file name with no folder, so it yields no Scripts folder and is
// dropped; the first maps to "Scripts" beside its program file.
TEST(AeScriptsDirs, PairsEachNameWithTheScriptsFolderBesideTheProgram) {
  const std::vector<AeInstall> installs{
      {2024, "Adobe After Effects 2024", "/pf/Adobe/Adobe After Effects 2024/Support Files/AfterFX.exe"},
      {0, "Odd", "AfterFX.exe"}};
  const std::vector<AeScriptsDir> dirs = ae_scripts_dirs(installs);
  ASSERT_EQ(dirs.size(), 1u);
  EXPECT_EQ(dirs[0].name, "Adobe After Effects 2024");
  EXPECT_EQ(dirs[0].dir, fs::path("/pf/Adobe/Adobe After Effects 2024/Support Files/Scripts"));
}

}  // namespace
}  // namespace tp::ae
