/*
 * Tests the batch writer of exported files: which relative paths and extensions pass, that a bad
 * path stops the batch before any folder is made, how entries are decoded from Base64 and placed
 * in sub-folders, and how decode, folder and write failures are reported. FullAfter hands file
 * creation to the real file system until its allowance runs out, which lets a full disk be shown
 * on any machine.
 */
#include "src/export/write_files.h"

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/export/tests/file_text.h"
#include "src/export/tests/host_language.h"
#include "tests/support/temp_dir.h"

namespace tp::exports {
namespace {

namespace fs = std::filesystem;

using test::read_file;

// A disk that fills up after `files_allowed` files have been created.
class FullAfter : public storage::FileSystem {
public:
  explicit FullAfter(int files_allowed) : left_(files_allowed) {}
  std::error_code create(const fs::path& path, int& fd) override {
    // Post-decrement: with files_allowed 1 the first create sees 1 and goes through, and the
    // second sees 0 and fails with no space left.
    if (left_-- <= 0) return std::make_error_code(std::errc::no_space_on_device);
    return FileSystem::create(path, fd);
  }

private:
  int left_;
};

class WriteFilesToDir : public testing::Test {
protected:
  test::HostLanguage english{"en"};
  tp::test::TempDir temp;
  // Two levels below the temporary folder and not created by the fixture, so tests can check what
  // the writer itself creates.
  fs::path dir = temp / "out" / "cuts";
};

TEST(ExportableFile, AcceptsExportKindsAndSoundsButNotBin) {
  // Backslashes separate too, a name of just ".png" counts, and the extension is compared ignoring
  // case.
  for (const char* path : {"CUT001.PNG", "a/b.pdf", "x\\movie.mp4", "Tessaplan_Run.jsx", "Film.cutlist.json",
                           "Audio/voice.wav", "take.2.FLAC", ".png", "/abs/x.m4a"})
    EXPECT_TRUE(is_exportable_file(path)) << path;
  // bin is refused, a name ending in "." has no extension, and only the part after the last
  // separator is looked at.
  for (const char* path : {"notes.txt", "data.bin", "README", "name.", "a.png/b", "dir.png\\noext", ""})
    EXPECT_FALSE(is_exportable_file(path)) << path;
}

TEST_F(WriteFilesToDir, RefusesABadPathBeforeTouchingAnything) {
  // Each bad path follows a good entry, so the check must run over the whole batch before the
  // first write; "cut..png" fails for holding "..", and "C:x.png" for its colon.
  for (const char* rel : {"notes.txt", "data.bin", "README", "C:x.png", "cut..png", "\\Pictures\\CUT001.png",
                          "/CUT001.png", ""}) {
    const std::vector<FileEntry> files = {{"CUT001.png", "QQ=="}, {rel, "QQ=="}};
    const Status result = write_files_to_dir(dir, files);
    ASSERT_FALSE(result.ok()) << rel;
    EXPECT_EQ(result.error(), std::string("Invalid path: ") + rel);
  }
  // Not even the parent folder of dir has been created.
  EXPECT_FALSE(fs::exists(temp / "out"));
}

TEST_F(WriteFilesToDir, WritesEveryEntryBelowTheFolderCreatingSubFolders) {
  fs::create_directories(dir);
  // The longer old file shows that the new content replaces it entirely.
  std::ofstream(dir / "CUT001.PNG", std::ios::binary) << "an older and longer content";
  const std::vector<FileEntry> files = {
      {"CUT001.PNG", "QQ=="}, {"Pictures\\CUT002.png", "QUJD"}, {"Audio/deep/voice.wav", ""}};
  const Status result = write_files_to_dir(dir, files);
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(read_file(dir / "CUT001.PNG"), "A");
  EXPECT_EQ(read_file(dir / "Pictures" / "CUT002.png"), "ABC");
  EXPECT_TRUE(fs::is_regular_file(dir / "Audio" / "deep" / "voice.wav"));
  EXPECT_EQ(fs::file_size(dir / "Audio" / "deep" / "voice.wav"), 0u);
}

TEST_F(WriteFilesToDir, AnEmptyBatchCreatesTheFolderWithItsParents) {
  ASSERT_TRUE(write_files_to_dir(dir, {}).ok());
  EXPECT_TRUE(fs::is_directory(dir));
}

TEST_F(WriteFilesToDir, StopsAtBadBase64AndKeepsWhatWasWritten) {
  // The third entry lacks padding: the first two stay written, the failing one is never created
  // and the fourth is not reached.
  const std::vector<FileEntry> files = {
      {"CUT001.png", "QQ=="}, {"CUT002.png", "QUI="}, {"CUT003.png", "QQ"}, {"CUT004.png", "QQ=="}};
  const Status result = write_files_to_dir(dir, files);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "Failed to decode CUT003.png: Invalid padding");
  EXPECT_EQ(read_file(dir / "CUT001.png"), "A");
  EXPECT_EQ(read_file(dir / "CUT002.png"), "AB");
  EXPECT_FALSE(fs::exists(dir / "CUT003.png"));
  EXPECT_FALSE(fs::exists(dir / "CUT004.png"));
}

TEST_F(WriteFilesToDir, ReportsFolderAndWriteFailuresWithTheSystemText) {
  fs::create_directories(temp / "out");
  // A plain file stands where the output folder must go; the expected text is taken from the same
  // failing call on the standard library.
  std::ofstream(temp / "out" / "cuts") << "a file where the folder should be";
  std::error_code expected;
  fs::create_directories(dir, expected);
  Status result = write_files_to_dir(dir, {});
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "Failed to create the folder: " + expected.message());

  const fs::path other = temp / "other";
  fs::create_directories(other);
  std::ofstream(other / "Pictures") << "a file where the sub-folder should be";
  // For a sub-folder the error is the system's text with no lead-in, unlike the output folder's
  // failure.
  fs::create_directories(other / "Pictures", expected);
  const std::vector<FileEntry> nested = {{"Pictures/CUT001.png", "QQ=="}};
  result = write_files_to_dir(other, nested);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), expected.message());  // the system's text alone

  // Only the first file may be created, so the second fails and the first keeps its content.
  FullAfter full(1);
  const std::vector<FileEntry> files = {{"CUT001.png", "QQ=="}, {"CUT002.png", "QQ=="}};
  result = write_files_to_dir(other, files, full);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(),
            "Failed to write CUT002.png: " + std::make_error_code(std::errc::no_space_on_device).message());
  EXPECT_EQ(read_file(other / "CUT001.png"), "A");
}

TEST(WriteFilesToDirLanguage, LeadInsFollowTheHostLanguage) {
  const test::HostLanguage japanese("ja");
  tp::test::TempDir temp;
  const std::vector<FileEntry> files = {{"CUT001.png", "QR=="}};
  const Status result = write_files_to_dir(temp.path(), files);
  ASSERT_FALSE(result.ok());
  // The lead-in is Japanese, while the decoder's own text after it is not translated.
  EXPECT_EQ(result.error(), "CUT001.png のデコードに失敗: Invalid last symbol 82, offset 1.");
}

}  // namespace
}  // namespace tp::exports
