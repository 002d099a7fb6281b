/*
 * Checks reveal_path and reveal_error_log against FakeRevealer, which records each request and
 * answers a chosen status instead of opening a file manager. RevealTest takes HOME, XDG_STATE_HOME
 * and `app` from LogsFolders, so every test works in fresh temporary folders. SetUp picks English
 * so that error texts compare exactly, and a test switches to Korean where the host language
 * matters.
 */
#include "src/logs/reveal.h"

#include <fstream>
#include <vector>

#include <gtest/gtest.h>

#include "src/i18n/ui_language.h"
#include "src/logs/error_log.h"
#include "src/logs/test_context.h"

namespace tp::logs {
namespace {

// Records what it was asked to show; answers `answer`.
class FakeRevealer : public platform::Revealer {
public:
  struct Shown {
    std::filesystem::path path;
    bool is_folder;
    bool operator==(const Shown&) const = default;
  };
  std::vector<Shown> shown;
  Status answer = ok_status();

  // Every request is recorded even when `answer` is an error, so a test can check both what was
  // asked and that the failure came back unchanged.
  Status reveal(const std::filesystem::path& absolute, bool is_folder) override {
    shown.push_back({absolute, is_folder});
    return answer;
  }
};

class RevealTest : public ::testing::Test, protected test::LogsFolders {
protected:
  void SetUp() override { i18n::set_ui_language(app, "en"); }
  tp::test::TempDir dir;
  FakeRevealer revealer;
};

TEST_F(RevealTest, AFileIsShownInItsFolderAndAFolderItself) {
  std::ofstream(dir / "Film.tspl") << "{}";
  ASSERT_TRUE(reveal_path((dir / "Film.tspl").string(), revealer).ok());
  ASSERT_TRUE(reveal_path(dir.path().string(), revealer).ok());
  const std::vector<FakeRevealer::Shown> expected = {{dir / "Film.tspl", false}, {dir.path(), true}};
  EXPECT_EQ(revealer.shown, expected);
}

TEST_F(RevealTest, AMissingPathIsNotFoundInTheHostLanguage) {
  const std::string missing = (dir / "gone.tspl").string();
  EXPECT_EQ(reveal_path(missing, revealer).error(), "Not found: " + missing);
  i18n::set_ui_language(app, "ko");
  EXPECT_EQ(reveal_path(missing, revealer).error(), "찾을 수 없습니다: " + missing);
  // An empty path is reported as not found with nothing after the colon, and none of the three
  // calls reaches the revealer.
  EXPECT_EQ(reveal_path("", revealer).error(), "찾을 수 없습니다: ");
  EXPECT_TRUE(revealer.shown.empty());
}

TEST_F(RevealTest, ANameBeginningWithADashIsHandedOnAsAnAbsolutePath) {
  std::ofstream(dir / "-n") << "x";
  const auto old_cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  const Status result = reveal_path("-n", revealer);
  // Restored before any assertion, since a failed ASSERT returns at once and would leave the
  // process in the temporary folder.
  std::filesystem::current_path(old_cwd);
  ASSERT_TRUE(result.ok());
  ASSERT_EQ(revealer.shown.size(), 1u);
  EXPECT_EQ(revealer.shown[0].path, dir / "-n");
  EXPECT_TRUE(revealer.shown[0].path.is_absolute());
}

TEST_F(RevealTest, TheFileManagersFailureIsTheAnswer) {
  revealer.answer = Error{"No application is registered as handling this file"};
  EXPECT_EQ(reveal_path(dir.path().string(), revealer).error(),
            "No application is registered as handling this file");
}

// Before anything is appended the log file is absent, so the first call shows log_dir as a folder;
// after the append the second call shows error.log itself.
TEST_F(RevealTest, TheErrorLogIsShownOnceItExistsAndItsFolderBefore) {
  ASSERT_TRUE(reveal_error_log(app, revealer).ok());
  ASSERT_TRUE(append_error_log(app, "[render] x").ok());
  ASSERT_TRUE(reveal_error_log(app, revealer).ok());
  const std::vector<FakeRevealer::Shown> expected = {{log_dir, true}, {log_dir / "error.log", false}};
  EXPECT_EQ(revealer.shown, expected);
}

}  // namespace
}  // namespace tp::logs
