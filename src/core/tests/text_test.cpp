/*
 * Tests the text helpers and whole-file reading: which byte sequences count as UTF-8, where lossy
 * reading and excerpts put replacements and cuts, ASCII-only case folding, percent decoding, and
 * reads of a large file, a missing path and a directory.
 */
#include "src/core/text.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/core/files.h"
#include "tests/support/temp_dir.h"

namespace tp {
namespace {

TEST(Utf8, AcceptsOnlyWellFormedSequences) {
  struct Case {
    std::string bytes;
    bool utf8;
  };
  const Case cases[] = {
      {"", true},
      {"plain ASCII", true},
      {"日本語 한국어", true},
      {"\xF0\x9F\x8E\xAC", true},   // U+1F3AC, four bytes
      {"\xF4\x8F\xBF\xBF", true},   // U+10FFFF, the last code point
      {"\xC0\xAF", false},          // overlong "/"
      {"\xE0\x80\xAF", false},      // overlong in three bytes
      {"\xED\xA0\x80", false},      // a surrogate
      {"\xF4\x90\x80\x80", false},  // past U+10FFFF
      {"\xE6\x97", false},          // cut short at the end
      {"\x80", false},              // a lone continuation byte
      {"\xFF", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_utf8(c.bytes), c.utf8) << testing::PrintToString(c.bytes);
}

TEST(Utf8, LossyReadingAndExcerptsReplaceOnlyWhatIsBroken) {
  // "\xE6\x97" is a cut-short sequence and each of its two bytes gets its own U+FFFD, so three
  // replacements appear in all.
  EXPECT_EQ(utf8_lossy("a\xFF"
                       "b\xE6\x97"),
            "a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(utf8_lossy("日本"), "日本");
  EXPECT_EQ(short_excerpt("日本語", 2), "日本…");
  EXPECT_EQ(short_excerpt("日本語", 3), "日本語");
  // A thousand "x" are cut to 80 characters plus the three bytes of "…".
  EXPECT_EQ(short_excerpt(std::string(1000, 'x')).size(), kExcerptChars + std::string("…").size());
}

TEST(AsciiCase, OnlyAsciiLettersFold) {
  EXPECT_EQ(ascii_lower("Pictures/CUT001.PNG"), "pictures/cut001.png");
  EXPECT_EQ(ascii_lower("ÄÖ日本"), "ÄÖ日本");  // UTF-8 bytes are left alone
  EXPECT_TRUE(equal_ignoring_ascii_case("Content-Type", "content-type"));
  EXPECT_FALSE(equal_ignoring_ascii_case("x-rel", "x-rel "));
  EXPECT_FALSE(equal_ignoring_ascii_case("[", "{"));  // 0x5B and 0x7B differ by the case bit only
  EXPECT_TRUE(starts_with_ignoring_ascii_case("HTTPS://example", "https:"));
  EXPECT_FALSE(starts_with_ignoring_ascii_case("http", "https:"));
  EXPECT_TRUE(ends_with_ignoring_ascii_case("Film-01.BAK", ".bak"));
  EXPECT_FALSE(ends_with_ignoring_ascii_case("bak", ".bak"));
}

TEST(PercentDecode, KeepsTheBytesAndRefusesBrokenEscapes) {
  EXPECT_EQ(percent_decode("%2Ftmp%2F%E6%97%A5%E6%9C%AC%E8%AA%9E.png"), "/tmp/日本語.png");
  EXPECT_EQ(percent_decode("%2f%2F"), "//");
  EXPECT_EQ(percent_decode("plain"), "plain");
  // The decoded byte need not form UTF-8 text.
  EXPECT_EQ(percent_decode("%FF"), "\xFF");
  EXPECT_EQ(percent_decode("%"), std::nullopt);
  // "%4" and "a%4" end before the second digit, so decoding gives none instead of reading past the
  // end.
  EXPECT_EQ(percent_decode("%4"), std::nullopt);
  EXPECT_EQ(percent_decode("a%4"), std::nullopt);
  EXPECT_EQ(percent_decode("%zz"), std::nullopt);
}

TEST(WholeFile, ReadsEveryByteOrNamesTheSystemError) {
  test::TempDir dir;
  const std::filesystem::path file = dir.path() / "large.bin";
  std::string written;
  // 200000 bytes take four 64 KiB reads, and i * 7 runs through every byte value.
  for (int i = 0; i < 200000; ++i) written.push_back(static_cast<char>(i * 7));
  std::ofstream(file, std::ios::binary) << written;

  // Prefilled so the test shows that the read replaces rather than appends.
  std::string text = "left over";
  EXPECT_FALSE(read_whole_file(file, text));
  EXPECT_EQ(text, written);
  std::vector<std::uint8_t> bytes;
  EXPECT_FALSE(read_whole_file(file, bytes));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), written);

  EXPECT_EQ(read_whole_file(dir.path() / "missing", text), std::errc::no_such_file_or_directory);
  // Opening a directory read-only succeeds, so this error comes from reading it.
  EXPECT_EQ(read_whole_file(dir.path(), text), std::errc::is_a_directory);
}

}  // namespace
}  // namespace tp
