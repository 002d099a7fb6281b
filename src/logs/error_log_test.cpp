/*
 * Tests the head line and the character cut as plain functions, then append_error_log on disk
 * through the LogsFolders fixture. The disk tests cover rotation at the limit, the two failure
 * texts, and concurrent appends that must neither tear entries nor rotate twice.
 */
#include "src/logs/error_log.h"

#include <fstream>
#include <iterator>
#include <latch>
#include <regex>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "src/logs/test_context.h"

namespace tp::logs {
namespace {

using test::read_file;

using namespace std::chrono;

void write_bytes(const std::filesystem::path& path, std::size_t size, char fill) {
  std::ofstream(path, std::ios::binary) << std::string(size, fill);
}

constexpr auto kNov14 = system_clock::time_point(seconds(1700000000));

TEST(ErrorLogHeadTest, NamesOneInstantInUtcAndUnixSeconds) {
  EXPECT_EQ(error_log_head(1700000000, "Tessaplan", "0.5.3"),
            "---- 2023-11-14 22:13:20Z (unix 1700000000) Tessaplan 0.5.3");
  EXPECT_EQ(error_log_head(0, "Tessaplan", "1.0.0"), "---- 1970-01-01 00:00:00Z (unix 0) Tessaplan 1.0.0");
  EXPECT_EQ(error_log_head(-5, "Tessaplan", "1.0.0"), "---- 1970-01-01 00:00:00Z (unix 0) Tessaplan 1.0.0");
  EXPECT_EQ(error_log_head(951782399, "Tessaplan", "x"),
            "---- 2000-02-28 23:59:59Z (unix 951782399) Tessaplan x");
  // These two instants lie 86401 seconds apart, one second before and one day after a leap day, so
  // the month and day must step across it.
  EXPECT_EQ(error_log_head(951868800, "Tessaplan", "x"),
            "---- 2000-03-01 00:00:00Z (unix 951868800) Tessaplan x");
}

TEST(ErrorLogTextTest, CutsAtCharactersNotBytes) {
  const struct {
    std::string text;
    std::size_t limit;
    std::string expected;
  } cases[] = {
      {"abc", 2, "ab"},
      {"abc", 3, "abc"},
      {"abc", 8, "abc"},
      {"あいう", 2, "あい"},
      {"\xF0\x9F\x98\x80"
       "x",
       1, "\xF0\x9F\x98\x80"},
      {"aé漢\xF0\x9F\x98\x80", 3, "aé漢"},
      {"", 1, ""},
  };
  // A four-byte character with limit 1 is kept whole, and empty text stays empty.
  for (const auto& c : cases) EXPECT_EQ(first_chars(c.text, c.limit), c.expected) << c.text;
}

class ErrorLogTest : public ::testing::Test, protected test::LogsFolders {};

TEST_F(ErrorLogTest, TheFirstErrorCreatesTheFolderAndStartsTheFile) {
  ASSERT_TRUE(
      append_error_log(app, "[render] TypeError: x is undefined\n    at f (app.js:1:2)", kNov14).ok());
  EXPECT_EQ(read_file(log_dir / "error.log"), "---- 2023-11-14 22:13:20Z (unix 1700000000) Tessaplan 0.5.3\n"
                                              "[render] TypeError: x is undefined\n    at f (app.js:1:2)\n");
  ASSERT_TRUE(append_error_log(app, "[hub: error] second", kNov14 + seconds(1)).ok());
  EXPECT_TRUE(
      read_file(log_dir / "error.log").ends_with("(unix 1700000001) Tessaplan 0.5.3\n[hub: error] second\n"));
}

TEST_F(ErrorLogTest, KeepsTheFirst8000CharactersOfMultiByteText) {
  std::string text;
  // The characters alternate between three and four bytes, so the first 8000 are 4000 of each
  // (28000 bytes) and the last 1000 are dropped.
  for (int i = 0; i < 9000; ++i) text += (i % 2 == 0) ? "あ" : "\xF0\x9F\x98\x80";
  ASSERT_TRUE(append_error_log(app, text, kNov14).ok());
  const std::string log = read_file(log_dir / "error.log");
  const std::string kept = log.substr(log.find('\n') + 1);
  EXPECT_EQ(kept, text.substr(0, 4000 * 3 + 4000 * 4) + "\n");
}

TEST_F(ErrorLogTest, RotatesOnlyALogLargerThan512KiB) {
  std::filesystem::create_directories(log_dir);
  write_bytes(log_dir / "error.old.log", 10, 'o');
  // Exactly 524288 bytes is not past the limit, so the old log keeps its 10 bytes and the entry is
  // appended. The entry is the 59-byte head and its newline, then 12 bytes of text and a newline.
  write_bytes(log_dir / "error.log", 524288, 'a');
  ASSERT_TRUE(append_error_log(app, "at the limit", kNov14).ok());
  EXPECT_EQ(read_file(log_dir / "error.old.log"), std::string(10, 'o'));
  EXPECT_EQ(std::filesystem::file_size(log_dir / "error.log"), 524288 + 60 + 13u);

  // One byte over the limit: this log becomes the old log, and a new log starts with just this
  // entry.
  write_bytes(log_dir / "error.log", 524289, 'b');
  ASSERT_TRUE(append_error_log(app, "past the limit", kNov14).ok());
  EXPECT_EQ(read_file(log_dir / "error.old.log"), std::string(524289, 'b'));
  EXPECT_EQ(read_file(log_dir / "error.log"),
            "---- 2023-11-14 22:13:20Z (unix 1700000000) Tessaplan 0.5.3\npast the limit\n");
}

TEST_F(ErrorLogTest, WithoutALogFolderTheErrorNamesTheCause) {
  tp::test::ScopedEnv no_state{"XDG_STATE_HOME", std::nullopt};
  tp::test::ScopedEnv no_home{"HOME", std::nullopt};
  const auto result = append_error_log(app, "x", kNov14);
  ASSERT_FALSE(result.ok());
  // The expected text is the Japanese form: the localised prefix, then the cause.
  EXPECT_EQ(result.error(), "ログフォルダを取得できません: XDG_STATE_HOME and HOME are not set");
}

TEST_F(ErrorLogTest, AFolderThatCannotBeCreatedAnswersTheSystemText) {
  // A plain file sits where the application folder would go. The error is the system text alone,
  // with no localised prefix.
  std::ofstream(state / "com.mirel.tessaplan") << "a file where the folder should be";
  const auto result = append_error_log(app, "x", kNov14);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), std::make_error_code(std::errc::not_a_directory).message());
}

// Every entry of `log`: the text under each head line, in file order; false when anything
// between them is not a whole entry.
bool parse_entries(const std::string& log, std::vector<std::string>& texts) {
  static const std::regex entry(
      R"(---- \d{4}-\d\d-\d\d \d\d:\d\d:\d\dZ \(unix \d+\) Tessaplan 0\.5\.3\n(\[t\d+\] \d+ x*)\n)");
  auto it = log.cbegin();
  std::smatch match;
  while (it != log.cend()) {
    // match_continuous anchors each search at the end of the previous entry, so torn or stray
    // bytes between entries fail the parse instead of being skipped.
    if (!std::regex_search(it, log.cend(), match, entry, std::regex_constants::match_continuous))
      return false;
    texts.push_back(match[1]);
    it = match[0].second;
  }
  return true;
}

TEST_F(ErrorLogTest, ConcurrentAppendsEachReachTheFileWhole) {
  constexpr int kThreads = 8;
  constexpr int kEach = 60;
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      for (int i = 0; i < kEach; ++i) {
        const std::string text =
            "[t" + std::to_string(t) + "] " + std::to_string(i) + " " + std::string(97 * (i % 13), 'x');
        EXPECT_TRUE(append_error_log(app, text).ok());
      }
    });
  }
  for (auto& thread : threads) thread.join();

  std::vector<std::string> texts;
  ASSERT_TRUE(parse_entries(read_file(log_dir / "error.log"), texts));
  EXPECT_EQ(texts.size(), std::size_t{kThreads * kEach});
  // Together with the count, the absence of duplicates shows that each append landed exactly once.
  EXPECT_EQ(std::set<std::string>(texts.begin(), texts.end()).size(), texts.size());
}

TEST_F(ErrorLogTest, ConcurrentAppendsPastTheLimitRotateOnce) {
  std::filesystem::create_directories(log_dir);
  constexpr int kThreads = 8;
  for (int round = 0; round < 10; ++round) {
    // Each round uses a fresh fill letter, one byte over the limit, so the old log shows which
    // round's log was moved.
    write_bytes(log_dir / "error.log", 524289, static_cast<char>('a' + round));
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        start.arrive_and_wait();
        EXPECT_TRUE(append_error_log(app, "[t" + std::to_string(t) + "] 0 ").ok());
      });
    }
    for (auto& thread : threads) thread.join();

    ASSERT_EQ(read_file(log_dir / "error.old.log"), std::string(524289, static_cast<char>('a' + round)));
    std::vector<std::string> texts;
    ASSERT_TRUE(parse_entries(read_file(log_dir / "error.log"), texts));
    // Had two appends rotated, the old log would hold the first rotation's new entries, and
    // error.log would hold fewer than 8.
    ASSERT_EQ(texts.size(), std::size_t{kThreads});
  }
}

}  // namespace
}  // namespace tp::logs
