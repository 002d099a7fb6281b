// The writer's state machine and its failure paths: nothing half-written under a ".bak"
// name, no ".tmp" left behind, the previous autosave intact.

#include <gtest/gtest.h>

#include "src/autosave/autosave_files.h"
#include "src/autosave/autosave_writer.h"
#include "src/autosave/tests/autosave_test_support.h"
#include "src/core/base64.h"

namespace tp::autosave {
namespace {

using namespace test;
using Call = FailingFileSystem::Call;

// The head used by every writer test; written files are compared against it minus its closing
// brace.
constexpr std::string_view kHead = R"({"kind":"tessaplan.autosave","version":1})";

class AutosaveWriterTest : public AutosaveTest {
protected:
  AutosaveWriter writer;

  // Uses the real file system by default. Tests that need a failure pass a FailingFileSystem, and
  // every begin asks for keep 10 with base "Film".
  std::string begin(storage::FileSystem& fs = storage::real_file_system()) {
    const auto path = autosave_begin(writer, project, "Film", 10, kHead, fs);
    EXPECT_TRUE(path.ok()) << path.error();
    return path.ok() ? path.value() : "";
  }
  // The stream is written under the final name plus ".tmp" until it is finished.
  std::string temp_of(const std::string& path) { return path + ".tmp"; }
  Status put(std::string_view rel, std::string_view bytes) {
    return autosave_put_bytes(writer, rel, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  }
  // A write, sync or rename failure all surface with this lead-in and the system's message, as the
  // end-of-stream test shows for each of the three.
  std::string write_failed(std::errc error) {
    return "Write failed: " + std::make_error_code(error).message();
  }
};

// Until the stream is finished, only the ".tmp" file exists. An empty entry gets an empty Base64
// string.
TEST_F(AutosaveWriterTest, TheStreamLivesUnderItsTemporaryNameUntilItIsFinished) {
  const std::string path = begin();
  EXPECT_EQ(path, (saves / "Film-01.bak").string());
  EXPECT_TRUE(fs::exists(temp_of(path)));
  EXPECT_FALSE(fs::exists(path));
  ASSERT_TRUE(put("pages/a.png", "A").ok());
  ASSERT_TRUE(put("pages/b.png", "B").ok());
  ASSERT_TRUE(put("audio/c.wav", "").ok());
  const auto finished = autosave_end(writer, "m");
  ASSERT_TRUE(finished.ok()) << finished.error();
  EXPECT_EQ(finished.value(), path);
  EXPECT_EQ(names_in(saves), std::vector<std::string>{"Film-01.bak"});
  EXPECT_EQ(read_file(path),
            std::string(kHead.substr(0, kHead.size() - 1)) +
                R"(,"files":[{"relPath":"pages/a.png","base64":"QQ=="},)"
                R"({"relPath":"pages/b.png","base64":"Qg=="},{"relPath":"audio/c.wav","base64":""}],)"
                R"("manifest":"m"})");
  // A finished stream leaves the writer idle, so a second end is refused.
  EXPECT_EQ(autosave_end(writer, "m").error(), "The auto save was not started");
}

TEST_F(AutosaveWriterTest, PicturesLargerThanTheBufferAreWrittenWhole) {
  // Two long pictures with short entries between them: the same helper writes out both.
  std::vector<std::uint8_t> picture(BufferedFile::kBufferSize * 5 / 2 + 7);
  for (std::size_t i = 0; i < picture.size(); ++i)
    picture[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 13);
  // A reversed copy that leaves out the picture's last five bytes, so its length and content
  // differ from the first.
  std::vector<std::uint8_t> other(picture.rbegin() + 5, picture.rend());
  const std::string path = begin();
  ASSERT_TRUE(put("pages/a.png", "A").ok());
  ASSERT_TRUE(autosave_put_bytes(writer, "pages/big.png", picture).ok());
  ASSERT_TRUE(put("pages/b.png", "B").ok());
  ASSERT_TRUE(autosave_put_bytes(writer, "pages/other.png", other).ok());
  ASSERT_TRUE(autosave_end(writer, "m").ok());
  // The output is parsed with the JSON library itself, a check independent of the autosave reader.
  const auto files = nlohmann::json::parse(read_file(path))["files"];
  ASSERT_EQ(files.size(), 4u);
  EXPECT_EQ(files[1]["relPath"], "pages/big.png");
  const auto decoded = base64::decode(files[1]["base64"].get<std::string>());
  ASSERT_TRUE(decoded.ok()) << decoded.error();
  EXPECT_EQ(decoded.value(), picture);
  EXPECT_EQ(files[2]["base64"], "Qg==");
  const auto decoded_other = base64::decode(files[3]["base64"].get<std::string>());
  ASSERT_TRUE(decoded_other.ok()) << decoded_other.error();
  EXPECT_EQ(decoded_other.value(), other);
}

TEST_F(AutosaveWriterTest, ABadHeadIsRefusedAndDropsTheOpenStream) {
  // Heads that are refused: any head that is not an object, an object that already holds "files"
  // or "manifest", a cut-off or trailing value, empty text, a byte-order mark, and nesting too
  // deep. The 129-level array is reported as "head", while an object holding 128 arrays, 129
  // levels in all, is reported as too deep.
  const std::pair<std::string, std::string> cases[] = {
      {"[1]", "The auto save data is invalid: head"},
      {"null", "The auto save data is invalid: head"},
      {R"({"kind":"k","files":[]})", "The auto save data is invalid: head"},
      {R"({"manifest":""})", "The auto save data is invalid: head"},
      {R"({"kind":"k"} {})", "The auto save data is invalid: parse error"},
      {"{\"kind\":", "The auto save data is invalid: parse error"},
      {"", "The auto save data is invalid: parse error"},
      {"\xEF\xBB\xBF{\"kind\":\"k\"}", "The auto save data is invalid: a byte-order mark"},
      {std::string(129, '[') + std::string(129, ']'), "The auto save data is invalid: head"},
      {"{\"a\":" + std::string(128, '[') + std::string(128, ']') + "}",
       "The auto save data is invalid: nesting deeper"},
  };
  for (const auto& [head, error] : cases) {
    // A stream is opened first, so each case shows that a refused head also drops a stream already
    // under way.
    const std::string open = begin();
    const auto result = autosave_begin(writer, project, "Film", 10, head);
    ASSERT_FALSE(result.ok()) << head;
    EXPECT_EQ(result.error().rfind(error, 0), 0u) << head << " → " << result.error();
    // The dropped stream's ".tmp" file is deleted, and the next put finds no stream.
    EXPECT_FALSE(fs::exists(temp_of(open))) << head;
    EXPECT_EQ(put("pages/a.png", "A").error(), "The auto save was not started") << head;
  }
  // After all the refusals, neither a ".bak" nor a ".tmp" file is left.
  EXPECT_TRUE(names_in(saves).empty());
}

TEST_F(AutosaveWriterTest, HeadsWithBlanksAndDeepButAllowedNestingAreAccepted) {
  // An object holding 127 arrays makes 128 levels, exactly the limit, and is accepted.
  const std::string deep = "{\"a\":" + std::string(127, '[') + std::string(127, ']') + "}";
  ASSERT_TRUE(autosave_begin(writer, project, "Film", 10, deep).ok());
  // The blanks trimmed from this head include U+00A0 and U+3000, not only ASCII white space. Only
  // this second head reaches the file.
  ASSERT_TRUE(autosave_begin(writer, project, "Film", 10, "\u00a0\n  {\"k\":1}\u3000\t\r\n").ok());
  const auto path = autosave_end(writer, "");
  ASSERT_TRUE(path.ok());
  EXPECT_EQ(read_file(path.value()), R"({"k":1,"files":[],"manifest":""})");
}

TEST_F(AutosaveWriterTest, ASecondBeginThrowsTheFirstStreamAway) {
  const std::string first = begin();
  ASSERT_TRUE(put("pages/a.png", "A").ok());
  const std::string second = begin();
  // The first stream was thrown away unfinished, so number 1 is still free and is chosen again.
  EXPECT_EQ(first, second);  // nothing was finished, so the same number is free again
  EXPECT_EQ(names_in(saves), std::vector<std::string>{"Film-01.bak.tmp"});
  ASSERT_TRUE(autosave_end(writer, "m").ok());
  EXPECT_EQ(read_file(second),
            std::string(kHead.substr(0, kHead.size() - 1)) + R"(,"files":[],"manifest":"m"})");
}

// A refused entry returns an error but keeps the stream open, and the last entries below are
// written after the refusals.
TEST_F(AutosaveWriterTest, RefusedEntriesLeaveTheStreamUsable) {
  write_file(project / "Pages" / "notes.txt", "text");
  EXPECT_EQ(put("pages/a.png", "A").error(), "The auto save was not started");
  // With no stream started, a bad path is still reported as a bad path, because the path check
  // runs before the stream check.
  EXPECT_EQ(put("pages/../a.png", "A").error(), "Invalid path: pages/../a.png");  // the path comes first
  begin();
  const std::pair<Status, std::string> refused[] = {
      {put("pages/x", "A"), "Invalid path: pages/x"},
      {put("Exports/a.png", "A"), "Invalid path: Exports/a.png"},
      {append_autosave_entry(writer, "pages/a.png", "QQ==\n"), "Failed to decode pages/a.png: base64"},
      {append_autosave_entry(writer, "pages/a.png", "QQ-_"), "Failed to decode pages/a.png: base64"},
      {autosave_put_ref(writer, project, "Pages/../x.png"), "Invalid path: Pages/../x.png"},
      {autosave_put_ref(writer, project, "Pages/notes.txt"), "Invalid path: Pages/notes.txt"},
      {autosave_put_ref(writer, project, "Pages/none.png"),
       "Failed to read Pages/none.png: " +
           std::make_error_code(std::errc::no_such_file_or_directory).message()},
  };
  for (const auto& [status, error] : refused) {
    ASSERT_FALSE(status.ok()) << error;
    EXPECT_EQ(status.error(), error);
  }
  write_file(project / "Refs" / "r.jpg", "AB");
  // A backslash path is accepted, and the file stores it exactly as given.
  ASSERT_TRUE(autosave_put_ref(writer, project, "Refs\\r.jpg").ok());
  // Found in another letter case, as saving and opening find it.
  write_file(project / "Pages" / "P1" / "l.png", "C");
  // The file is found in another letter case, and the entry keeps the spelling that was asked for.
  ASSERT_TRUE(autosave_put_ref(writer, project, "Pages/p1/L.png").ok());
  ASSERT_TRUE(append_autosave_entry(writer, "pages/a.png", "=QQ").ok());  // only the alphabet is checked
  const auto path = autosave_end(writer, "");
  ASSERT_TRUE(path.ok());
  EXPECT_EQ(read_file(path.value()), std::string(kHead.substr(0, kHead.size() - 1)) +
                                         R"(,"files":[{"relPath":"Refs\\r.jpg","base64":"QUI="},)"
                                         R"({"relPath":"Pages/p1/L.png","base64":"Qw=="},)"
                                         R"({"relPath":"pages/a.png","base64":"=QQ"}],"manifest":""})");
}

// An earlier autosave takes number 1, so this stream is number 2. It must leave that earlier file
// untouched.
TEST_F(AutosaveWriterTest, AFailedWriteEndsTheStreamAndDeletesItsTemporaryFile) {
  write_file(saves / "Film-01.bak", "previous");
  FailingFileSystem full(Call::write, std::errc::no_space_on_device);
  // Every write fails, yet begin succeeds, because the head is only buffered.
  const std::string path = begin(full);  // the head stays in the buffer
  EXPECT_EQ(path, (saves / "Film-02.bak").string());
  // An entry larger than the buffer goes to the disk at once, and fails there.
  const Status result = put("pages/big.png", std::string(BufferedFile::kBufferSize * 2, 'x'));
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), write_failed(std::errc::no_space_on_device));
  // The failure deleted the ".tmp" file, and "Film-01.bak" still holds its old content.
  EXPECT_EQ(names_in(saves), std::vector<std::string>{"Film-01.bak"});
  EXPECT_EQ(read_file(saves / "Film-01.bak"), "previous");
  EXPECT_EQ(put("pages/a.png", "A").error(), "The auto save was not started");
}

TEST_F(AutosaveWriterTest, AWriteFailingInTheMiddleOfALongPictureEndsTheStream) {
  FailingFileSystem full(Call::write, std::errc::no_space_on_device);
  // Two writes succeed and the third fails, so the failure lands in the middle of the long
  // picture.
  full.writes_before_failure = 2;
  const std::string path = begin(full);
  // Written out piece by piece on a helper thread while the next piece is encoded.
  const Status result = put("pages/big.png", std::string(BufferedFile::kBufferSize * 6, 'x'));
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), write_failed(std::errc::no_space_on_device));
  // Exactly three writes: no further piece is sent once a write has failed.
  EXPECT_EQ(full.writes, 3) << "nothing is written after the failure";
  EXPECT_FALSE(fs::exists(temp_of(path)));
  EXPECT_EQ(put("pages/a.png", "A").error(), "The auto save was not started");
}

TEST_F(AutosaveWriterTest, FailuresAtTheEndKeepTheReusedOldestAutosave) {
  // Three ways the end can fail. The small entry stays in the buffer, so a write failure also
  // shows up only at the end.
  const std::pair<Call, std::errc> failures[] = {
      {Call::write, std::errc::no_space_on_device},
      {Call::sync, std::errc::io_error},
      {Call::rename, std::errc::permission_denied},
  };
  for (const auto& [call, error] : failures) {
    fs::remove_all(saves);
    for (int n = 1; n <= 10; ++n) {
      write_file(saves / ("Film-" + std::string(n < 10 ? "0" : "") + std::to_string(n) + ".bak"), "old");
      // Number 4 gets age 0, the oldest, so with ten files present, begin reuses it.
      set_age(saves / ("Film-" + std::string(n < 10 ? "0" : "") + std::to_string(n) + ".bak"),
              n == 4 ? 0 : n);
    }
    FailingFileSystem failing(call, error);
    const std::string path = begin(failing);
    EXPECT_EQ(path, (saves / "Film-04.bak").string());
    ASSERT_TRUE(put("pages/a.png", "A").ok());
    EXPECT_EQ(read_file(path), "old");  // intact while the new one is written
    const auto result = autosave_end(writer, "m");
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), write_failed(error));
    // A rename is tried only when writing and syncing succeeded, and a failed rename is not tried
    // again.
    EXPECT_EQ(failing.renames, call == Call::rename ? 1 : 0);  // one attempt, no retry
    EXPECT_EQ(read_file(path), "old");
    EXPECT_FALSE(fs::exists(temp_of(path)));
    // All ten autosaves remain after the failure, and the reused one still says "old".
    EXPECT_EQ(names_in(saves).size(), 10u);
    EXPECT_EQ(autosave_end(writer, "m").error(), "The auto save was not started");
  }
}

TEST_F(AutosaveWriterTest, AFinishedStreamReplacesTheOldestInOneMove) {
  for (int n = 1; n <= 3; ++n) {
    write_file(saves / ("Film-0" + std::to_string(n) + ".bak"), "old");
    // Ages are 10 - n, so 03, with age 7, is the oldest of the three and is replaced.
    set_age(saves / ("Film-0" + std::to_string(n) + ".bak"), 10 - n);
  }
  const auto path = autosave_begin(writer, project, "Film", 3, kHead);
  ASSERT_TRUE(path.ok());
  EXPECT_EQ(path.value(), (saves / "Film-03.bak").string());
  ASSERT_TRUE(autosave_end(writer, "m").ok());
  EXPECT_NE(read_file(path.value()), "old");
  EXPECT_EQ(names_in(saves), (std::vector<std::string>{"Film-01.bak", "Film-02.bak", "Film-03.bak"}));
}

// Abort before begin, abort after begin, and abort twice in a row. All leave the folder empty and
// the writer idle.
TEST_F(AutosaveWriterTest, AbortDeletesTheTemporaryFileAndIsHarmlessWhenIdle) {
  autosave_abort(writer);
  const std::string path = begin();
  ASSERT_TRUE(put("pages/a.png", "A").ok());
  autosave_abort(writer);
  EXPECT_TRUE(names_in(saves).empty());
  autosave_abort(writer);
  EXPECT_EQ(autosave_end(writer, "m").error(), "The auto save was not started");
}

TEST_F(AutosaveWriterTest, LinksUnderAutosaveNamesAreNeitherWrittenThroughNorRotatedAway) {
  const fs::path outside = temp / "outside";
  write_file(outside / "temp", "sentinel temp");
  write_file(outside / "old", "sentinel old");
  fs::create_directories(saves);
  // A link sits under the temporary name, and another under an autosave name, both pointing
  // outside the folder.
  fs::create_symlink(outside / "temp", saves / "Film-01.bak.tmp");
  fs::create_symlink(outside / "old", saves / "Film-02.bak");
  const auto path = autosave_begin(writer, project, "Film", 1, kHead);
  ASSERT_TRUE(path.ok()) << path.error();
  // The link named "Film-02.bak" is not counted as an autosave, so with keep 1, number 1 is free
  // and is chosen.
  EXPECT_EQ(path.value(), (saves / "Film-01.bak").string());
  ASSERT_TRUE(put("pages/a.png", "A").ok());
  ASSERT_TRUE(autosave_end(writer, "m").ok());
  // Neither target was written through its link, and the finished file is a regular file rather
  // than a link.
  EXPECT_EQ(read_file(outside / "temp"), "sentinel temp");
  EXPECT_EQ(read_file(outside / "old"), "sentinel old");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path.value())));
  EXPECT_TRUE(fs::is_symlink(saves / "Film-02.bak"));
  EXPECT_EQ(list_autosaves(project, "Film").size(), 1u);
}

TEST_F(AutosaveWriterTest, BeginAnswersTheRotationErrorsUnchanged) {
  // The rotation's own error messages come back from begin unchanged.
  EXPECT_EQ(autosave_begin(writer, project, "a:b", 10, kHead).error(), "Invalid name: a:b");
  write_file(temp / "file", "x");
  EXPECT_EQ(autosave_begin(writer, temp / "file", "Film", 10, kHead)
                .error()
                .rfind("Failed to create Auto Saves: ", 0),
            0u);
}

// Messages follow the host language, while the suffix "head" stays as it is.
TEST(AutosaveWriterLanguage, MessagesFollowTheHostLanguage) {
  const exports::test::HostLanguage korean("ko");
  AutosaveWriter writer;
  EXPECT_EQ(autosave_end(writer, "").error(), "자동 저장이 시작되지 않았습니다");
  const exports::test::HostLanguage japanese("ja");
  tp::test::TempDir temp;
  EXPECT_EQ(autosave_begin(writer, temp.path(), "Film", 1, "[]").error(),
            "自動保存の中身が正しくありません: head");
}

}  // namespace
}  // namespace tp::autosave
