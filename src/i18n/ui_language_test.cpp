/*
 * Tests that set_ui_language mirrors only the three known codes into the language file, holds
 * every code in memory regardless, and changes the language even when the file cannot be written.
 * The fixture points HOME and XDG_DATA_HOME at fresh temporary folders, so each test starts with
 * no file.
 */
#include "src/i18n/ui_language.h"

#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "config/app_context.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace tp::i18n {
namespace {

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class UiLanguageFileTest : public ::testing::Test {
protected:
  test::TempDir home;
  test::TempDir data;
  test::ScopedEnv home_env{"HOME", home.path().string()};
  test::ScopedEnv data_env{"XDG_DATA_HOME", data.path().string()};
  AppContext app = [] {
    AppContext context;
    context.identifier = "com.mirel.tessaplan";
    return context;
  }();
  // Where the tests expect the file: the temporary data folder, then the application identifier.
  std::filesystem::path file = data / "com.mirel.tessaplan" / "ui-language.txt";
};

TEST_F(UiLanguageFileTest, AValidCodeIsTheWholeFileInTwoBytes) {
  for (const char* code : {"ko", "ja", "en"}) {
    set_ui_language(app, code);
    EXPECT_EQ(read_file(file), code);
  }
  set_ui_language(app, "en");  // the same code again rewrites the same file
  EXPECT_EQ(read_file(file), "en");
}

TEST_F(UiLanguageFileTest, AnyOtherCodeLeavesTheFileUntouchedButIsHeld) {
  set_ui_language(app, "ko");
  // Wrong case, empty, a region suffix, an unknown code and a trailing newline all fail the exact
  // match. The file keeps "ko" while the held code changes and the language falls back to
  // Japanese.
  for (const char* code : {"EN", "", "en-US", "fr", "en\n"}) {
    set_ui_language(app, code);
    EXPECT_EQ(ui_language(), code);
    EXPECT_EQ(current_language(), Lang::Ja);
    EXPECT_EQ(read_file(file), "ko") << "after \"" << code << "\"";
  }
}

TEST_F(UiLanguageFileTest, AnInvalidCodeCreatesNoFile) {
  set_ui_language(app, "EN");
  EXPECT_FALSE(std::filesystem::exists(file.parent_path()));
}

TEST_F(UiLanguageFileTest, WithoutADataFolderSettingTheFileGoesBelowHome) {
  test::ScopedEnv no_data{"XDG_DATA_HOME", std::nullopt};
  set_ui_language(app, "ja");
  EXPECT_EQ(read_file(home / ".local/share/com.mirel.tessaplan/ui-language.txt"), "ja");
}

TEST_F(UiLanguageFileTest, TheLanguageChangesEvenWhenTheFileCannotBeWritten) {
  // With neither variable set there is no base folder to write under. The second case points
  // XDG_DATA_HOME at a plain file, so creating the folder fails instead.
  test::ScopedEnv no_data{"XDG_DATA_HOME", std::nullopt};
  test::ScopedEnv no_home{"HOME", std::nullopt};
  set_ui_language(app, "ko");
  EXPECT_EQ(current_language(), Lang::Ko);

  test::ScopedEnv blocked{"XDG_DATA_HOME", (data / "a-file").string()};
  std::ofstream(data / "a-file") << "x";
  set_ui_language(app, "en");
  EXPECT_EQ(current_language(), Lang::En);
}

TEST(InstallerLanguageTest, ThisPlatformHasNoRegistryValue) { EXPECT_EQ(installer_language(), std::nullopt); }

}  // namespace
}  // namespace tp::i18n
