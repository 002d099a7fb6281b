/*
 * Tests the job-log name rule and write_export_log end to end: where the file lands with and
 * without a project folder, that a later write replaces it, and which step a failure names. It
 * also checks that pruning keeps the 50 newest export logs and touches nothing else. The fixture
 * sets the UI language to English, so messages compare against English text.
 */
#include "src/logs/job_log.h"

#include <fstream>
#include <iterator>
#include <set>

#include <gtest/gtest.h>

#include "src/i18n/ui_language.h"
#include "src/logs/test_context.h"

namespace tp::logs {
namespace {

using test::read_file;

std::set<std::string> names_in(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

std::string job_log_name(int n) {
  char name[64];
  // The two-digit field makes the names sort in the order of n, so pruning treats a smaller n as
  // older.
  std::snprintf(name, sizeof name, "export_20250101_1200%02d_pdf.log", n);
  return name;
}

TEST(JobLogNameTest, AcceptsOnlySafeNamesEndingInLog) {
  for (const char* name : {"export_20250301_101500_mp4.log", "a.log", ".log", "ジョブ.log"})
    EXPECT_TRUE(is_job_log_name(name)) << name;
  // The last five names end in ".log", so only the safe-name check can refuse them.
  for (const char* name :
       {"", "log", "x.txt", "x.LOG", "x.log.txt", "a..log", "../x.log", "a/b.log", "a\\b.log", "c:x.log"})
    EXPECT_FALSE(is_job_log_name(name)) << name;
}

class JobLogTest : public ::testing::Test, protected test::LogsFolders {
protected:
  void SetUp() override { i18n::set_ui_language(app, "en"); }
};

TEST_F(JobLogTest, WithoutAProjectTheLogLiesInTheLogFolder) {
  const auto path =
      write_export_log(app, std::nullopt, "export_20250301_101500_pdf.log", "  Project: Film\r\nDone\r\n");
  ASSERT_TRUE(path.ok()) << path.error();
  EXPECT_EQ(path.value(), (log_dir / "export_20250301_101500_pdf.log").string());
  EXPECT_EQ(read_file(path.value()), "  Project: Film\r\nDone\r\n");
}

TEST_F(JobLogTest, WithAProjectTheLogLiesInItsLogsFolderAndReplacesAnEarlierOne) {
  tp::test::TempDir project;
  ASSERT_TRUE(write_export_log(app, project.path(), "export_1.log", "first run, longer text").ok());
  const auto path = write_export_log(app, project.path(), "export_1.log", "second");
  ASSERT_TRUE(path.ok()) << path.error();
  EXPECT_EQ(path.value(), (project / "Logs" / "export_1.log").string());
  EXPECT_EQ(read_file(path.value()), "second");
  // With a project folder, the per-user log folder is never created.
  EXPECT_FALSE(std::filesystem::exists(log_dir));
}

TEST_F(JobLogTest, RefusesABadNameAndWritesNothing) {
  tp::test::TempDir project;
  for (const char* name : {"export_1.txt", "export_1.LOG", "../export_1.log"}) {
    const auto result = write_export_log(app, project.path(), name, "x");
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), std::string("Invalid log name: ") + name);
  }
  // The name is checked before any folder is made.
  EXPECT_FALSE(std::filesystem::exists(project / "Logs"));
}

TEST_F(JobLogTest, FailuresNameTheStepThatFailed) {
  tp::test::TempDir project;
  // A file named Logs makes folder creation fail, and later a folder named like the log makes
  // opening it for writing fail. Each error carries its step's prefix and the system text.
  std::ofstream(project / "Logs") << "a file where the folder should be";
  auto result = write_export_log(app, project.path(), "export_1.log", "x");
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(),
            "Failed to create the log folder: " + std::make_error_code(std::errc::not_a_directory).message());

  tp::test::TempDir other;
  std::filesystem::create_directories(other / "Logs" / "export_1.log");
  result = write_export_log(app, other.path(), "export_1.log", "x");
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(),
            "Failed to write the log: " + std::make_error_code(std::errc::is_a_directory).message());
}

TEST_F(JobLogTest, KeepsThe50NewestJobLogsAndNothingElseIsTouched) {
  tp::test::TempDir project;
  const auto logs = project / "Logs";
  std::filesystem::create_directories(logs);
  for (int n = 1; n <= 50; ++n) std::ofstream(logs / job_log_name(n)) << n;
  // Each of these misses the export_ prefix, the .log suffix, the exact case or valid UTF-8, so
  // pruning must leave it.
  const std::set<std::string> others = {"notes.txt", "export_x.txt", "other.log", "Export_0.log",
                                        "export_\xFF.log"};
  for (const auto& name : others) std::ofstream(logs / name) << "keep";

  ASSERT_TRUE(write_export_log(app, project.path(), job_log_name(51), "new").ok());
  std::set<std::string> expected = others;
  // Writing the 51st export log removes the one with the smallest name, n = 1.
  for (int n = 2; n <= 51; ++n) expected.insert(job_log_name(n));
  EXPECT_EQ(names_in(logs), expected);

  // The file just written competes too: one older than all the others goes at once.
  const auto oldest = write_export_log(app, project.path(), "export_0.log", "late");
  ASSERT_TRUE(oldest.ok());
  // export_0.log sorts before every timestamped name, so it is the one removed, even though its
  // path is still answered.
  EXPECT_FALSE(std::filesystem::exists(oldest.value()));
  EXPECT_EQ(names_in(logs), expected);
}

}  // namespace
}  // namespace tp::logs
