/*
 * Checks the pure package rules: how an entry name's extension is found, which extensions are
 * stored rather than deflated, where ZIP64 marking starts, how the temporary archive path is
 * formed, and the fallbacks for names that are not valid UTF-8 or are empty.
 */
#include "src/package/package_rules.h"

#include <gtest/gtest.h>

namespace tp::package {
namespace {

TEST(PackageRules, ExtensionIsTheTextAfterTheLastDotOfARealExtension) {
  // A leading dot alone is no extension, but a trailing dot gives an empty one; case is kept, and
  // a name with a byte that is not valid UTF-8 has none.
  const std::pair<const char*, std::optional<std::string>> cases[] = {{"a.png", "png"},
                                                                      {"a.tar.GZ", "GZ"},
                                                                      {"README", std::nullopt},
                                                                      {".hidden", std::nullopt},
                                                                      {"..", std::nullopt},
                                                                      {"a.", ""},
                                                                      {".a.b", "b"},
                                                                      {"a.\xff", std::nullopt}};
  for (const auto& [name, ext] : cases) EXPECT_EQ(file_extension(name), ext) << name;
}

TEST(PackageRules, CompressedFormatsAreStoredAndEverythingElseDeflated) {
  // Matching ignores case, so "b.JPG" and "g.M4A" are stored like their lower-case forms.
  for (const char* name : {"a.png", "b.JPG", "c.jpeg", "d.gif", "e.webp", "f.mp3", "g.M4A", "h.aac", "i.ogg",
                           "j.opus", "k.flac", "l.mp4", "m.zip"})
    EXPECT_TRUE(entry_properties(name, 10).stored) << name;
  // ".png" is a hidden name with no extension, and "a.pngx" must match whole, so both are
  // deflated.
  for (const char* name : {"a.wav", "Film.tspl", "README", ".png", "a.png.txt", "a.pngx"})
    EXPECT_FALSE(entry_properties(name, 10).stored) << name;
}

TEST(PackageRules, Zip64MarksOnlySizesAboveTwoToTheThirtySecondMinusTwo) {
  // The boundary sits at 4'294'967'295: one below it stays plain and it and everything above are
  // ZIP64, whether the entry is stored or deflated.
  const std::pair<std::uint64_t, bool> cases[] = {
      {0, false}, {4'294'967'294, false}, {4'294'967'295, true}, {4'294'967'296, true}, {UINT64_MAX, true}};
  for (const auto& [size, zip64] : cases) {
    EXPECT_EQ(entry_properties("a.wav", size).zip64, zip64) << size;
    EXPECT_EQ(entry_properties("a.png", size).zip64, zip64) << size;
  }
}

TEST(PackageRules, TemporaryPathReplacesTheExtensionWithZipPart) {
  // Only the last extension of the last path part is replaced, case-insensitively; a dotted folder
  // or a hidden ".zip" name keeps its text.
  const std::pair<const char*, const char*> cases[] = {
      {"/Out/Film.zip", "/Out/Film.zip.part"}, {"/Out/Film", "/Out/Film.zip.part"},
      {"/Out/Film.ZIP", "/Out/Film.zip.part"}, {"/Out/a.b/pack", "/Out/a.b/pack.zip.part"},
      {"/Out/.zip", "/Out/.zip.zip.part"},     {"Film.tar.gz", "Film.tar.zip.part"}};
  for (const auto& [out, temp] : cases) EXPECT_EQ(temporary_path(out), temp) << out;
}

TEST(PackageRules, RootAndProjectFileNamesFallBackWhenNotText) {
  EXPECT_EQ(root_name("Film"), "Film");
  EXPECT_EQ(root_name("映画"), "映画");
  EXPECT_EQ(root_name("Fi\xffm"), "Tessaplan");
  EXPECT_EQ(root_name(""), "Tessaplan");
  EXPECT_EQ(project_file_entry("Film.tspl"), "Film.tspl");
  EXPECT_EQ(project_file_entry("F\xc3.tspl"), "project.tspl");
}

}  // namespace
}  // namespace tp::package
