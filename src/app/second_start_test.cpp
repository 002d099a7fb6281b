/*
 * Tests the second-start helpers against real files in temporary folders. They cover resolving a
 * relative path against the second process's folder, choosing the first usable argument from a
 * mixed list, and the order of window and event calls recorded by a stub app.
 */
#include "src/app/second_start.h"

#include <fstream>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"
#include "tests/support/app_stub.h"

namespace tp {
namespace {

namespace fs = std::filesystem;

using test::RecordingApp;

TEST(SecondStart, ARelativePathIsResolvedInTheSecondProcesssFolder) {
  test::TempDir second_cwd;
  std::ofstream(second_cwd / "Film.tspl") << "{}";
  const std::vector<std::string> args = {"tessaplan", "Film.tspl"};
  EXPECT_EQ(second_start_file(args, second_cwd.path().string()), (second_cwd / "Film.tspl").string());
  // Without the second process's folder there is nothing to resolve against.
  EXPECT_EQ(second_start_file(args, (second_cwd / "elsewhere").string()), std::nullopt);
}

TEST(SecondStart, TakesTheFirstUsableArgumentAndPassesOverTheRest) {
  test::TempDir dir;
  fs::create_directory(dir / "folder.tspl");
  std::ofstream(dir / "notes.txt") << "x";
  std::ofstream(dir / "Take2.BAK") << "x";
  std::ofstream(dir / "myproject.json") << "x";
  const std::string cwd = "/nonexistent";
  // Every entry is a full path, so cwd is never used. Index 0 is skipped although it names a real
  // file. The test expects folder.tspl, missing.tspl, notes.txt and the empty string to be passed
  // over, and Take2.BAK to win over the later myproject.json.
  const std::vector<std::string> args = {(dir / "myproject.json").string(),
                                         (dir / "folder.tspl").string(),
                                         (dir / "missing.tspl").string(),
                                         (dir / "notes.txt").string(),
                                         "",
                                         (dir / "Take2.BAK").string(),
                                         (dir / "myproject.json").string()};
  EXPECT_EQ(second_start_file(args, cwd), (dir / "Take2.BAK").string());
  // A command line holding only the program path yields no file.
  EXPECT_EQ(second_start_file(std::vector<std::string>{"tessaplan"}, cwd), std::nullopt);
}

TEST(SecondStart, BringsTheWindowForwardThenHandsOverThePathOrNull) {
  test::TempDir dir;
  std::ofstream(dir / "a.tspl") << "{}";
  RecordingApp app;
  // The first call has no file argument, so it emits null; the second resolves a.tspl against dir.
  on_second_start(app, std::vector<std::string>{"tessaplan"}, dir.path().string());
  on_second_start(app, std::vector<std::string>{"tessaplan", "a.tspl"}, dir.path().string());
  // The stub records each call as text, so the path is compared in its JSON-dumped form, quotes
  // included.
  const std::vector<std::string> expected = {
      "present main", "emit main app:second-instance null", "present main",
      "emit main app:second-instance " + nlohmann::json((dir / "a.tspl").string()).dump()};
  EXPECT_EQ(app.calls(), expected);
}

}  // namespace
}  // namespace tp
