/*
 * Tests `import_asset` and `import_candidates` against a fresh "Film" folder inside a temporary
 * directory. The tests cover the numbering of sounds and the reuse of identical files in any
 * letter case. They also cover failure once all 999 names hold other bytes, content-named
 * reference images, and the order in which the folder, the payload and the path are checked.
 */
#include "src/storage/import_asset.h"

#include <gtest/gtest.h>

#include "src/storage/save_files.h"
#include "src/storage/save_test_support.h"

namespace tp::storage {
namespace {

using namespace test;

class ImportAsset : public ::testing::Test {
protected:
  tp::test::TempDir tmp;
  fs::path dir = tmp / "Film";

  // The project folder must exist before each import, since `import_asset` refuses a missing one.
  void SetUp() override { fs::create_directories(dir); }
  Outcome<std::string> import(std::string_view rel, std::string_view content) {
    return import_asset(dir.string(), std::string(rel), raw(content));
  }
};

TEST_F(ImportAsset, ASoundTakesTheFirstFreeNumberOrTheIdenticalFile) {
  write_file(dir / "Audio" / "Take.wav", "first");
  // "second" differs from "first" in Take.wav, so the first free candidate, number 2, is taken.
  EXPECT_EQ(import("Audio/Take.wav", "second").value(), "Audio/Take (2).wav");
  EXPECT_EQ(import("Audio/Take.wav", "third").value(), "Audio/Take (3).wav");
  // Repeating "second" finds it already in "Take (2).wav" and returns that name; nothing new is
  // written.
  EXPECT_EQ(import("Audio/Take.wav", "second").value(), "Audio/Take (2).wav");
  EXPECT_EQ(import("Audio/Take.wav", "first").value(), "Audio/Take.wav");
  EXPECT_EQ(read_file(dir / "Audio" / "Take (2).wav"), "second");
  EXPECT_EQ(read_file(dir / "Audio" / "Take (3).wav"), "third");

  // A name on disk in other letters is the same name; its identical bytes are reused.
  const ino_t stored = inode_of(dir / "Audio" / "Take.wav");
  // The answer keeps the requested spelling, yet the unchanged inode shows the stored file was
  // found and not rewritten.
  EXPECT_EQ(import("audio/TAKE.wav", "first").value(), "audio/TAKE.wav");
  EXPECT_EQ(inode_of(dir / "Audio" / "Take.wav"), stored);
  EXPECT_EQ(import("AUDIO/take.wav", "fourth").value(), "AUDIO/take (4).wav");
  EXPECT_EQ(read_file(dir / "Audio" / "take (4).wav"), "fourth");
}

TEST_F(ImportAsset, CandidatesWithoutAnExtensionGetNoDot) {
  const std::vector<std::string> candidates = import_candidates("Audio/take");
  ASSERT_EQ(candidates.size(), 999u);
  EXPECT_EQ(candidates[1], "Audio/take (2)");
  EXPECT_EQ(candidates.back(), "Audio/take (999)");
  EXPECT_EQ(import_candidates("Audio/a.b/x.wav")[1], "Audio/a.b/x (2).wav");
}

TEST_F(ImportAsset, FailsWhenAllNineHundredNinetyNineNamesHoldOtherFiles) {
  write_file(dir / "Audio" / "x.wav", "0");
  for (int n = 2; n <= 999; ++n)
    write_file(dir / "Audio" / ("x (" + std::to_string(n) + ").wav"), std::to_string(n));
  // Every candidate is taken by different bytes, so new content fails, while bytes equal to the
  // last file reuse "x (999).wav".
  EXPECT_EQ(import("Audio/x.wav", "new").error(), "Too many files with the same name: Audio/x.wav");
  EXPECT_EQ(import("Audio/x.wav", "999").value(), "Audio/x (999).wav");
}

TEST_F(ImportAsset, AReferenceImageIsStoredUnderItsContentHashOnce) {
  const Outcome<std::string> stored = import("Refs/c1_ref.png", "abc");
  ASSERT_TRUE(stored.ok()) << stored.error();
  // A non-sound path is stored under a name carrying part of its content hash; importing the same
  // bytes again returns the same name and the same inode.
  EXPECT_EQ(stored.value(), "Refs/c1_ref-ba7816bf8f01cfea.png");
  const ino_t written = inode_of(dir / stored.value());
  EXPECT_EQ(import("Refs/c1_ref.png", "abc").value(), stored.value());
  EXPECT_EQ(inode_of(dir / stored.value()), written);
}

TEST_F(ImportAsset, ChecksTheFolderThenTheBodyThenThePath) {
  // A missing folder and a path to a plain file fail alike, before the payload is looked at.
  EXPECT_EQ(import_asset((tmp / "Gone").string(), "Audio/x.wav", raw("x")).error(),
            "The project folder does not exist: " + (tmp / "Gone").string());
  write_file(tmp / "file", "x");
  EXPECT_EQ(import_asset((tmp / "file").string(), "Audio/x.wav", raw("x")).error(),
            "The project folder does not exist: " + (tmp / "file").string());
  // A JSON object instead of raw bytes fails on the payload before any path rule is checked.
  EXPECT_EQ(import_asset(dir.string(), "Audio/x.wav", nlohmann::json::object()).error(),
            "expected raw bytes");
  // Each path breaks a storage rule: an extension not allowed under Audio, a parent step, or a
  // folder or extension that is not accepted.
  for (const char* rel : {"Audio/x.txt", "Audio/../x.wav", "Refs/x.tif", "Exports/x.wav"})
    EXPECT_EQ(import(rel, "x").error(), std::string("Invalid path: ") + rel);
  EXPECT_EQ(import("Audio/notes.bin", "x").value(), "Audio/notes.bin");
}

}  // namespace
}  // namespace tp::storage
