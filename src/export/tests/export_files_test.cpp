/*
 * Tests the export commands that write one binary file and serve the system Korean font: which
 * extensions may be written, how an existing file or link at the target is replaced, how failures
 * are worded, where the font is looked for and how it comes back as Base64. Each test that checks
 * a message holds a HostLanguage, which fixes the language of the lead-in placed before the
 * system's own error text.
 */
#include "src/export/export_files.h"

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/core/base64.h"
#include "src/export/tests/file_text.h"
#include "src/export/tests/host_language.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace tp::exports {
namespace {

namespace fs = std::filesystem;

using test::read_file;

// The tests only compare the written file against these bytes and their count.
const std::vector<std::uint8_t> kBytes = {0x89, 'P', 'N', 'G', 0, 1, 2};

class WriteBinaryBytes : public testing::Test {
protected:
  test::HostLanguage english{"en"};
  tp::test::TempDir temp;
};

TEST_F(WriteBinaryBytes, ReplacesAnExistingFileWithTheBytes) {
  const fs::path target = temp / "CUT007.png";
  // Seeding a longer file first shows that the write replaces the whole content rather than only
  // its first bytes.
  std::ofstream(target, std::ios::binary) << "an older and much longer content";
  ASSERT_TRUE(write_binary_bytes(target, kBytes).ok());
  EXPECT_EQ(read_file(target), std::string(kBytes.begin(), kBytes.end()));
}

TEST_F(WriteBinaryBytes, RefusesAnotherTypeAndTouchesNothing) {
  const fs::path target = temp / "notes.txt";
  const Status result = write_binary_bytes(target, kBytes);
  ASSERT_FALSE(result.ok());
  // A refused extension is reported with the full target path, and no file is created.
  EXPECT_EQ(result.error(), "This type of file cannot be exported: " + target.string());
  EXPECT_FALSE(fs::exists(target));
}

TEST_F(WriteBinaryBytes, IntoAMissingFolderFailsAndCreatesNoFolder) {
  const fs::path target = temp / "gone" / "a.pdf";
  const Status result = write_binary_bytes(target, kBytes);
  ASSERT_FALSE(result.ok());
  // Unlike write_files_to_dir, a missing parent folder is not created; the error carries the
  // system's text for the missing folder.
  EXPECT_EQ(result.error(), "Write failed: No such file or directory");
  EXPECT_FALSE(fs::exists(temp / "gone"));
}

TEST_F(WriteBinaryBytes, ALinkAtThePathIsReplacedAndItsTargetKept) {
  const fs::path outside = temp / "outside.pdf";
  std::ofstream(outside, std::ios::binary) << "keep";
  const fs::path target = temp / "board.pdf";
  // The target name is a symlink to another file; after the write the link itself is gone and its
  // old target keeps its content.
  fs::create_symlink(outside, target);
  ASSERT_TRUE(write_binary_bytes(target, kBytes).ok());
  EXPECT_FALSE(fs::is_symlink(target));
  EXPECT_EQ(read_file(target).size(), kBytes.size());
  EXPECT_EQ(read_file(outside), "keep");
}

TEST(WriteBinaryBytesLanguage, LeadInsFollowTheHostLanguage) {
  tp::test::TempDir temp;
  test::HostLanguage korean{"ko"};
  // Only the lead-in follows the host language; the system's error text after it stays as the
  // system gives it, and the upper-case extension TXT is refused too.
  EXPECT_EQ(write_binary_bytes(temp / "x" / "a.mp4", kBytes).error(), "쓰기 실패: No such file or directory");
  EXPECT_EQ(write_binary_bytes(temp / "a.TXT", kBytes).error(),
            "이 형식의 파일은 내보낼 수 없습니다: " + (temp / "a.TXT").string());
}

TEST(SystemFont, ComesFromTheWindowsFolderWhenKnownElseFromFontsNanum) {
  // A known Windows folder gives its Fonts subfolder; no folder gives the fixed Nanum path.
  EXPECT_EQ(system_font_path(std::string("/win")), fs::path("/win/Fonts/malgun.ttf"));
  EXPECT_EQ(system_font_path(std::nullopt), fs::path("/usr/share/fonts/truetype/nanum/NanumGothic.ttf"));
}

TEST(SystemFont, ServesOnlyTheKoreanFontByItsExactName) {
  test::HostLanguage english{"en"};
  // Names are compared exactly: a different case, a path step, another font or an empty name are
  // all refused with the same message.
  for (const char* name : {"MALGUN.TTF", "../malgun.ttf", "arial.ttf", ""}) {
    const auto result = read_system_font(name);
    ASSERT_FALSE(result.ok()) << name;
    EXPECT_EQ(result.error(), std::string("Invalid path: ") + name);
  }
}

TEST(SystemFont, ReadsTheFontOfTheWindowsFolderAsBase64) {
  test::HostLanguage english{"en"};
  tp::test::TempDir windir;
  fs::create_directories(windir / "Fonts");
  std::ofstream(windir / "Fonts" / "malgun.ttf", std::ios::binary) << "ABC";
  // WINDIR points at the temporary folder only for the life of env, so the read finds the
  // three-byte file placed there.
  tp::test::ScopedEnv env("WINDIR", windir.path().string());
  const auto result = read_system_font("malgun.ttf");
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(result.value(), "QUJD");

  fs::remove(windir / "Fonts" / "malgun.ttf");
  // Once the file is gone, the error names the font and carries the system's text.
  EXPECT_EQ(read_system_font("malgun.ttf").error(), "Failed to read malgun.ttf: No such file or directory");
}

TEST(SystemFont, WithoutAWindowsFolderServesTheInstalledHangulTrueTypeFont) {
  // With WINDIR removed, the test expects a real font of over a million bytes installed on the
  // machine, so it fails where none is.
  tp::test::ScopedEnv env("WINDIR", std::nullopt);
  const auto result = read_system_font("malgun.ttf");
  ASSERT_TRUE(result.ok()) << result.error();
  const auto bytes = base64::decode(result.value());
  ASSERT_TRUE(bytes.ok());
  ASSERT_GT(bytes.value().size(), 1000000u);
  // TrueType outlines: the sfnt version 1.0.
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.value().begin(), bytes.value().begin() + 4),
            (std::vector<std::uint8_t>{0, 1, 0, 0}));
}

}  // namespace
}  // namespace tp::exports
