/*
 * Tests `load_project_v3` and `read_project_file` on a "Film" folder inside a temporary directory.
 * The tests cover which files a listing includes and how it sorts them, the errors for a missing
 * or non-UTF-8 manifest, and reading files whose stored path differs from the disk in letter case
 * or separators.
 */
#include "src/storage/load_project.h"

#include <gtest/gtest.h>

#include "src/storage/save_test_support.h"

namespace tp::storage {
namespace {

using namespace test;

class LoadProject : public ::testing::Test {
protected:
  tp::test::TempDir tmp;
  fs::path dir = tmp / "Film";
};

TEST_F(LoadProject, ListsThePicturesAndSoundOfTheManifestsFolder) {
  write_file(dir / "project.json", R"({"formatVersion": 3})");
  // Each name marked "no" lies too deep, sits in a folder that is not listed, or lies loose beside
  // the manifest.
  for (const char* rel : {"Pages/p1/l1.png", "Pages/p1/deeper/no.png", "Pages/top.png", "refs/r.png",
                          "refs/sub/no.png", "AUDIO/b.wav", "Audio2/no.wav", "Exports/no.png", "loose.png"})
    write_file(dir / rel, "x");
  const fs::path elsewhere = tmp / "Elsewhere";
  write_file(elsewhere / "shared.png", "x");
  // A folder link under Pages is entered like a folder; a file link under refs is listed like a
  // file.
  fs::create_directory_symlink(elsewhere, dir / "Pages" / "linked");
  fs::create_symlink(elsewhere / "shared.png", dir / "refs" / "link.png");
  // A name that is not valid UTF-8 is written to show it is left out of the listing.
  write_file(dir / "Pages" / std::string("bad\xFF.png"), "x");

  const Outcome<ProjectLoadResult> loaded = load_project_v3((dir / "project.json").string());
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  EXPECT_EQ(loaded.value().project_json, R"({"formatVersion": 3})");
  EXPECT_EQ(loaded.value().dir, dir.string());
  // Sorted by bytes, capitals first; the linked folder's file appears under the link's name, and
  // every "no" and the bad name are missing.
  EXPECT_EQ(loaded.value().file_paths,
            (std::vector<std::string>{"AUDIO/b.wav", "Pages/linked/shared.png", "Pages/p1/l1.png",
                                      "Pages/top.png", "refs/link.png", "refs/r.png"}));
  // The result converts to ordered JSON whose first member is "projectJson".
  nlohmann::ordered_json answer = loaded.value();
  EXPECT_EQ(answer.begin().key(), "projectJson");
}

TEST_F(LoadProject, FailuresNameProjectJsonAndTheFolder) {
  // Neither an empty path nor the root has a parent folder, so both fail before any read.
  EXPECT_EQ(load_project_v3("").error(), "Cannot get the folder of project.json");
  EXPECT_EQ(load_project_v3("/").error(), "Cannot get the folder of project.json");
  // The manifest may have any name; a missing one fails with the system's not-found message.
  EXPECT_EQ(load_project_v3((dir / "Film.tspl").string()).error(),
            "Failed to read project.json: " +
                std::make_error_code(std::errc::no_such_file_or_directory).message());
  // "\xC3" starts a two-byte sequence that "(" cannot continue, so the text is not UTF-8.
  write_file(dir / "Film.tspl", "\xC3(");
  EXPECT_EQ(load_project_v3((dir / "Film.tspl").string()).error(),
            "Failed to read project.json: stream did not contain valid UTF-8");

  // A content folder's name on a file is no folder: nothing is listed and the opening goes on.
  write_file(dir / "Film.tspl", "{}");
  // A file named Audio is not a folder, so nothing is listed and the load still succeeds.
  write_file(dir / "Audio", "not a folder");
  const Outcome<ProjectLoadResult> loaded = load_project_v3((dir / "Film.tspl").string());
  ASSERT_TRUE(loaded.ok());
  EXPECT_TRUE(loaded.value().file_paths.empty());
}

TEST_F(LoadProject, ReadsAProjectFileAlsoWhenTheStoredPathDiffersInLetterCase) {
  write_file(dir / "Pages" / "p1" / "L1-0123456789abcdef.png", "picture");
  write_file(dir / "Audio" / "Ärger.wav", "sound");
  // Each stored path differs from the disk only in letter case, separators or both, yet finds the
  // same file.
  const struct {
    const char* rel;
    const char* expected;
  } cases[] = {
      {"Pages/p1/L1-0123456789abcdef.png", "picture"},
      {"pages\\P1\\l1-0123456789ABCDEF.PNG", "picture"},
      {"audio/ärger.WAV", "sound"},
  };
  for (const auto& c : cases) {
    const Outcome<Bytes> read = read_project_file(dir.string(), c.rel);
    ASSERT_TRUE(read.ok()) << c.rel << ": " << read.error();
    EXPECT_EQ(read.value(), bytes(c.expected)) << c.rel;
  }
  // A missing file with no other spelling fails with the not-found message.
  EXPECT_EQ(read_project_file(dir.string(), "Pages/p1/none.png").error(),
            "Failed to read Pages/p1/none.png: " +
                std::make_error_code(std::errc::no_such_file_or_directory).message());
  // A folder exists at that path, so the read error is reported directly without a lookup in other
  // spellings.
  EXPECT_EQ(read_project_file(dir.string(), "Pages/p1").error(),
            "Failed to read Pages/p1: " + std::make_error_code(std::errc::is_a_directory).message());
  // An outside folder, escaping parent steps, an absolute path and a colon are each refused before
  // any disk access.
  for (const char* rel : {"Exports/x.png", "Pages/../../x", "/Pages/x.png", "Pages:x"})
    EXPECT_EQ(read_project_file(dir.string(), rel).error(), std::string("Invalid path: ") + rel);
}

}  // namespace
}  // namespace tp::storage
