/*
 * Tests pruning on real files: exact names for Pictures, letter case ignored for Audio, and links
 * and subfolders left in place. It also checks that any other sub name is refused with its message
 * and that a missing project folder is ignored.
 */
#include "src/storage/prune_dir.h"

#include <gtest/gtest.h>

#include "src/storage/save_test_support.h"

namespace tp::storage {
namespace {

using namespace test;

class PruneDir : public ::testing::Test {
protected:
  tp::test::TempDir tmp;
};

TEST_F(PruneDir, PicturesKeepOnlyTheExactNamesAndLeaveFolders) {
  for (const char* name : {"CUT001.png", "cut002.png", "CUT002.png", "old.txt", "sub/inner.png"})
    write_file(tmp / "Pictures" / name, "x");
  // "cut002.PNG" does not keep "cut002.png", because Pictures names compare exactly, so both
  // cut002 files go.
  ASSERT_TRUE(prune_dir(tmp.path().string(), "Pictures", {"CUT001.png", "cut002.PNG"}).ok());
  EXPECT_TRUE(fs::exists(tmp / "Pictures" / "CUT001.png"));
  // Subfolders are never entered, so files inside them survive.
  EXPECT_TRUE(fs::exists(tmp / "Pictures" / "sub" / "inner.png"));
  for (const char* gone : {"cut002.png", "CUT002.png", "old.txt"})
    EXPECT_FALSE(fs::exists(tmp / "Pictures" / gone)) << gone;
}

TEST_F(PruneDir, AudioKeepsSoundsWhoseNamesDifferOnlyInLetterCase) {
  for (const char* name : {"Theme.WAV", "Ärger.wav", "unused.wav"}) write_file(tmp / "Audio" / name, "x");
  // The sub name "AUDIO" is expected to reach the folder "Audio", and keep names differing only in
  // letter case still match.
  ASSERT_TRUE(prune_dir(tmp.path().string(), "AUDIO", {"theme.wav", "ärger.WAV"}).ok());
  EXPECT_TRUE(fs::exists(tmp / "Audio" / "Theme.WAV"));
  EXPECT_TRUE(fs::exists(tmp / "Audio" / "Ärger.wav"));
  EXPECT_FALSE(fs::exists(tmp / "Audio" / "unused.wav"));
}

TEST_F(PruneDir, KeepsLinksAndEverythingTheyPointAt) {
  const fs::path outside = tmp / "Outside";
  write_file(outside / "song.wav", "s");
  fs::create_directories(tmp / "Audio");
  fs::create_symlink(outside / "song.wav", tmp / "Audio" / "link.wav");
  fs::create_directory_symlink(outside, tmp / "Audio" / "folder-link");
  // With nothing kept, both the file link and the folder link stay, and so does the file they lead
  // to.
  ASSERT_TRUE(prune_dir(tmp.path().string(), "Audio", {}).ok());
  std::error_code ec;
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(tmp / "Audio" / "link.wav", ec)));
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(tmp / "Audio" / "folder-link", ec)));
  EXPECT_EQ(read_file(outside / "song.wav"), "s");
}

TEST_F(PruneDir, RefusesOtherFoldersAndIgnoresAMissingOne) {
  for (const char* sub : {"Exports", "Audio/x", "..", ""})
    EXPECT_EQ(prune_dir(tmp.path().string(), sub, {}).error(), std::string("Invalid folder name: ") + sub);
  // A project folder that is missing succeeds without creating anything.
  EXPECT_TRUE(prune_dir((tmp / "None").string(), "Pictures", {}).ok());
  EXPECT_FALSE(fs::exists(tmp / "None"));
}

}  // namespace
}  // namespace tp::storage
