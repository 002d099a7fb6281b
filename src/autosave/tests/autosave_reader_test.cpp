// Opening an autosave for recovery and reading its files: the case and path rules.

#include <atomic>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "src/autosave/autosave_reader.h"
#include "src/autosave/tests/autosave_test_support.h"

namespace tp::autosave {
namespace {

using namespace test;

// Fixture whose single reader carries the opened file from one call to the next, as recovery uses
// it.
class AutosaveReaderTest : public AutosaveTest {
protected:
  AutosaveReader reader;

  std::string make(const std::string& name, std::string_view text) {
    write_file(saves / name, text);
    return (saves / name).string();
  }
  // Turns a read into its text or "error: " plus the message, so each expectation is one string
  // comparison.
  std::string read_text(std::string_view path, std::string_view rel) {
    const auto bytes = autosave_read_file(reader, path, rel);
    if (!bytes.ok()) return "error: " + bytes.error();
    return {bytes.value().begin(), bytes.value().end()};
  }
};

// Two entries differ only in letter case, to test lookup by lower case. "refs/nopad.png" holds
// Base64 without its padding.
constexpr std::string_view kFile =
    R"({"kind":"tessaplan.autosave","projectFile":"/p/Film.tspl","files":[)"
    R"({"relPath":"Pages/P1/Layer.png","base64":"QQ=="},{"relPath":"Refs/Ä.png","base64":"QUI="},)"
    R"({"relPath":"pages/p1/layer.PNG","base64":"QUJD"},{"relPath":"refs/nopad.png","base64":"QQ"}],"manifest":"m"})";

// The path ends in ".BAK" in upper case and still opens. rel_paths lists all four paths as stored,
// case twins included.
TEST_F(AutosaveReaderTest, OpenAnswersTheHeadFieldsAndEveryPathInFileOrder) {
  const std::string path = make("Film-01.BAK", kFile);
  const auto opened = autosave_open(reader, path);
  ASSERT_TRUE(opened.ok()) << opened.error();
  EXPECT_EQ(opened.value().kind, "tessaplan.autosave");
  EXPECT_EQ(opened.value().project_file, "/p/Film.tspl");
  EXPECT_EQ(opened.value().manifest, "m");
  EXPECT_EQ(opened.value().rel_paths, (std::vector<std::string>{"Pages/P1/Layer.png", "Refs/Ä.png",
                                                                "pages/p1/layer.PNG", "refs/nopad.png"}));
}

TEST_F(AutosaveReaderTest, ReadsFindFilesByLowerCasePathOfTheOpenedFileOnly) {
  const std::string path = make("Film-01.bak", kFile);
  ASSERT_TRUE(autosave_open(reader, path).ok());
  // Both case twins lower to the same key. The later one, "QUJD", is the one that decodes to
  // "ABC".
  EXPECT_EQ(read_text(path, "PAGES/p1/LAYER.png"), "ABC");  // stored twice: the later entry wins
  EXPECT_EQ(read_text(path, "refs/ä.PNG"), "AB");           // full Unicode lower case
  // A backslash is not read as a folder separator, so this path matches no entry.
  EXPECT_EQ(read_text(path, "Pages\\P1\\Layer.png"), "error: not in the auto save: Pages\\P1\\Layer.png");
  EXPECT_EQ(read_text(path, "pages/none.png"), "error: not in the auto save: pages/none.png");
  // The path must match the opened path string exactly. A different case in the file name, or a
  // doubled slash, counts as another file.
  EXPECT_EQ(read_text((saves / "film-01.bak").string(), "refs/ä.png"),
            "error: not in the auto save: refs/ä.png");
  EXPECT_EQ(read_text(saves.string() + "//Film-01.bak", "refs/ä.png"),
            "error: not in the auto save: refs/ä.png");
  // Base64 is decoded at read time, not at open, so a missing pad fails only here.
  EXPECT_EQ(read_text(path, "refs/nopad.png"), "error: Failed to decode refs/nopad.png: Invalid padding");
}

TEST_F(AutosaveReaderTest, OnlyBakFilesOpenAndFailuresKeepTheOpenedOne) {
  const std::string path = make("Film-01.bak", kFile);
  ASSERT_TRUE(autosave_open(reader, path).ok());

  // A trailing blank after ".bak" is enough for the path to be refused.
  const std::string blank = make("Film-02.bak ", kFile);
  EXPECT_EQ(autosave_open(reader, blank).error(), "Not an auto save file: " + blank);
  EXPECT_EQ(autosave_open(reader, (saves / "none.bak").string()).error(),
            "Read failed: " + std::make_error_code(std::errc::no_such_file_or_directory).message());
  // The first 100 bytes of a valid file are a cut-off JSON value, so open reports a parse fault
  // with the damaged-file lead-in.
  const std::string damaged = make("Film-03.bak", std::string(kFile.substr(0, 100)));
  const auto result = autosave_open(reader, damaged);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().rfind("Cannot read the auto save file (it may be damaged): ", 0), 0u)
      << result.error();
  const std::string bom = make("Film-04.bak", "\xEF\xBB\xBF" + std::string(kFile));
  EXPECT_EQ(autosave_open(reader, bom).error(), "Cannot read the auto save file (it may be damaged): a "
                                                "byte-order mark is not allowed at line 1 column 1");

  // None of the failed opens above replaced the file opened first.
  EXPECT_EQ(read_text(path, "Refs/Ä.png"), "AB");
}

TEST_F(AutosaveReaderTest, AFaultQuotesOnlyAShortExcerptOfWhatItReadLast) {
  // One unbroken Base64 string of 4 MiB, so whichever token the parser read last is huge.
  const std::string base64(4 << 20, 'Q');
  const std::string head = R"({"kind":"k","files":[{"relPath":"Pages/p/l.png","base64":")";
  const std::string manifest = "\"" + std::string(1 << 20, 'm') + "\"";
  // Three faults that arise after long tokens: a file cut off inside the Base64 text, text after
  // the finished value, and two 1 MiB strings side by side.
  const std::string cases[] = {
      head + base64,                                        // cut off inside the Base64 text
      head + base64 + R"("}],"manifest":"m"})" + manifest,  // trailing text after the value
      head + base64 + R"("}],"manifest":)" + manifest + manifest,
  };
  int n = 10;
  for (const std::string& text : cases) {
    const auto result = autosave_open(reader, make("Film-" + std::to_string(n++) + ".bak", text));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().rfind("Cannot read the auto save file (it may be damaged): ", 0), 0u);
    // However long the last token was, the message stays under 400 bytes.
    EXPECT_LT(result.error().size(), 400u) << result.error().substr(0, 400);
  }
}

TEST_F(AutosaveReaderTest, AFileCutShortWhileItIsReadIsAnErrorNeverACrash) {
  const std::string text = std::string(R"({"kind":"k","files":[{"relPath":"Pages/p/l.png","base64":")") +
                           std::string(32 << 20, 'Q') + R"("}],"manifest":"m"})";
  const std::string path = make("Film-20.bak", text);
  // In a child process: a fault there cannot take the test program with it.
  EXPECT_EXIT(
      {
        std::atomic<bool> stop{false};
        std::thread cutter([&] {
          // The file is opened without truncation, so it first stays whole and is then cut and
          // rewritten in a loop.
          const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
          // Cut short, then whole again, over and over, while the file is being read.
          while (!stop) {
            (void)::ftruncate(fd, 4096);
            ::usleep(1000);
            (void)::pwrite(fd, text.data(), text.size(), 0);
          }
          ::close(fd);
        });
        for (int i = 0; i < 40; ++i) (void)autosave_open(reader, path);
        stop = true;
        cutter.join();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(AutosaveReaderTest, CloseAndAnotherOpenForgetTheFirstFile) {
  const std::string first = make("Film-01.bak", kFile);
  const std::string second = make("Film-02.bak", R"({"kind":"k"})");
  ASSERT_TRUE(autosave_open(reader, first).ok());
  ASSERT_TRUE(autosave_open(reader, second).ok());
  // Opening the second file dropped the first one's entries, even though they are still on disk.
  EXPECT_EQ(read_text(first, "Refs/Ä.png"), "error: not in the auto save: Refs/Ä.png");
  ASSERT_TRUE(autosave_open(reader, first).ok());
  autosave_close(reader);
  // A second close in a row is harmless.
  autosave_close(reader);
  EXPECT_EQ(read_text(first, "Refs/Ä.png"), "error: not in the auto save: Refs/Ä.png");
}

TEST(AutosaveReaderLanguage, LeadInsFollowTheHostLanguageButNotInTheAutoSaveStaysEnglish) {
  const exports::test::HostLanguage korean("ko");
  AutosaveReader reader;
  // The lead-in for a path that is not an autosave comes in the host language, here Korean.
  EXPECT_EQ(autosave_open(reader, "/x/Film-01.txt").error(), "자동 저장 파일이 아닙니다: /x/Film-01.txt");
  // A read on a reader that never opened anything says "not in the auto save", and that message
  // keeps its English wording.
  EXPECT_EQ(autosave_read_file(reader, "/x/Film-01.bak", "pages/a.png").error(),
            "not in the auto save: pages/a.png");
}

}  // namespace
}  // namespace tp::autosave
