// The bytes of a written autosave file, and what the reader accepts and refuses.

#include <gtest/gtest.h>

#include "src/autosave/autosave_data.h"
#include "src/autosave/autosave_writer.h"
#include "src/autosave/tests/autosave_test_support.h"
#include "src/core/text.h"

namespace tp::autosave {
namespace {

using namespace test;

// A complete head. The writer inserts "files" and "manifest" before its closing brace.
constexpr std::string_view kHead =
    R"({"kind":"tessaplan.autosave","version":1,"savedAt":"2025-03-01T10:15:00.000Z","projectFile":null})";

// Writes raw text to disk so the reader is tested on exactly the bytes given.
class AutosaveFormat : public AutosaveTest {
protected:
  AutosaveWriter writer;

  // Reads `text` as an autosave file; the data, or the reader's description.
  std::variant<AutosaveData, AutosaveReadError> read_text(std::string_view text) {
    // Every case reuses one path, and write_file overwrites it each time.
    const fs::path path = temp / "x.bak";
    write_file(path, text);
    return read_autosave_file(path);
  }
};

// The blanks around the head are dropped from the output. The manifest is stored as one JSON
// string, not as nested JSON.
TEST_F(AutosaveFormat, ASnapshotWithoutFilesHasAnEmptyList) {
  ASSERT_TRUE(
      autosave_begin(writer, project, "Film", 10, std::string(" \n\t") + std::string(kHead) + "\r\n ").ok());
  const auto path = autosave_end(writer, "{\n  \"formatVersion\": 4\n}");
  ASSERT_TRUE(path.ok()) << path.error();
  EXPECT_EQ(
      read_file(path.value()),
      R"({"kind":"tessaplan.autosave","version":1,"savedAt":"2025-03-01T10:15:00.000Z","projectFile":null,)"
      R"("files":[],"manifest":"{\n  \"formatVersion\": 4\n}"})");

  const auto data = read_autosave_file(path.value());
  ASSERT_TRUE(std::holds_alternative<AutosaveData>(data));
  EXPECT_EQ(std::get<AutosaveData>(data).kind, "tessaplan.autosave");
  EXPECT_TRUE(std::get<AutosaveData>(data).files.empty());
  EXPECT_EQ(std::get<AutosaveData>(data).manifest, "{\n  \"formatVersion\": 4\n}");
}

TEST_F(AutosaveFormat, EntriesAndManifestEscapeOnlyWhatJsonNeeds) {
  write_file(project / "Pages" / "p1" / "l-0123.png", "ABC");
  // This path holds a quotation mark, a backslash and a tab, which must be escaped, and characters
  // beyond ASCII, which stay as UTF-8 bytes.
  const std::string quoted_path = "Refs/a\"q\\x\tb/カット/é.png";
  const std::string manifest = "{\n\t\"name\": \"a/b \\ é\x01\x1f\x7f\"\r\b\f}";
  ASSERT_TRUE(autosave_begin(writer, project, "Film", 10, kHead).ok());
  ASSERT_TRUE(autosave_put_bytes(writer, quoted_path, std::vector<std::uint8_t>{'A'}).ok());
  // Entries keep the order of the calls. put_ref reads the file from the project, so its "ABC" is
  // encoded as "QUJD".
  const Status ref = autosave_put_ref(writer, project, "Pages/p1/l-0123.png");
  ASSERT_TRUE(ref.ok()) << ref.error();
  const auto path = autosave_end(writer, manifest);
  ASSERT_TRUE(path.ok()) << path.error();

  // The byte 0x7F sits between two raw literals so the expectation holds that single byte,
  // unescaped.
  EXPECT_EQ(read_file(path.value()),
            std::string(kHead.substr(0, kHead.size() - 1)) +
                R"(,"files":[{"relPath":"Refs/a\"q\\x\tb/カット/é.png","base64":"QQ=="},)"
                R"({"relPath":"Pages/p1/l-0123.png","base64":"QUJD"}],)"
                R"("manifest":"{\n\t\"name\": \"a/b \\ é\u0001\u001f)"
                "\x7f"
                R"(\"\r\b\f}"})");

  const auto data = read_autosave_file(path.value());
  ASSERT_TRUE(std::holds_alternative<AutosaveData>(data));
  const AutosaveData& read = std::get<AutosaveData>(data);
  // Reading gives back exactly the manifest that was written, control characters included.
  EXPECT_EQ(read.manifest, manifest);
  ASSERT_EQ(read.files.size(), 2u);
  EXPECT_EQ(read.files[0], (FileEntry{quoted_path, "QQ=="}));
  EXPECT_EQ(read.files[1], (FileEntry{"Pages/p1/l-0123.png", "QUJD"}));
}

// With an empty head, the inserted members start right after "{", without a leading comma.
TEST_F(AutosaveFormat, AnEmptyHeadStillGivesAReadableFile) {
  ASSERT_TRUE(autosave_begin(writer, project, "Film", 10, "{}").ok());
  const auto path = autosave_end(writer, "m");
  ASSERT_TRUE(path.ok());
  EXPECT_EQ(read_file(path.value()), R"({"files":[],"manifest":"m"})");
  EXPECT_TRUE(std::holds_alternative<AutosaveData>(read_autosave_file(path.value())));
}

// Nested arrays inside an ignored member, the outer object counting as level 1.
std::string nested(int levels) {
  // The outer object is level 1 and each "[" adds one more: nested(3) is {"deep":[[]]}, three
  // levels.
  return "{\"deep\":" + std::string(static_cast<std::size_t>(levels - 1), '[') +
         std::string(static_cast<std::size_t>(levels - 1), ']') + "}";
}

// The reader fills absent members with defaults: an empty kind, no project file, an empty
// manifest, and no files. An entry may be an object, in any member order and with extra members
// ignored, or a two-element array. The whole file may also be an array of kind, project file and
// manifest, with an optional fourth element for the files.
TEST_F(AutosaveFormat, ReaderAcceptsTheFormsOfTheFormat) {
  struct Case {
    const char* name;
    std::string text;
    std::string kind;
    std::optional<std::string> project_file;
    std::string manifest;
    std::vector<FileEntry> files;
  };
  // Two entries that several rows must produce, whichever form they use.
  const std::vector<FileEntry> two = {{"pages/a.png", "QQ=="}, {"refs/b.jpg", "QUI="}};
  const Case cases[] = {
      {"head of kind and another version, two entries",
       R"({"kind":"k","version":7,"files":[{"relPath":"pages/a.png","base64":"QQ=="},{"base64":"QUI=","relPath":"refs/b.jpg","x":[1]}],"manifest":"m"})",
       "k", std::nullopt, "m", two},
      {"members in any order, white space after the value",
       "{\"manifest\":\"m\",\"projectFile\":\"/p/Film.tspl\",\"kind\":\"k\"} \r\n\t",
       "k",
       "/p/Film.tspl",
       "m",
       {}},
      {"no kind", R"({"manifest":"m","files":[]})", "", std::nullopt, "m", {}},
      {"entries as arrays", R"({"files":[["pages/a.png","QQ=="],["refs/b.jpg","QUI="]]})", "", std::nullopt,
       "", two},
      {"array form with three elements", R"(["k",null,"m"])", "k", std::nullopt, "m", {}},
      {"array form with four elements",
       R"(["k","/f.tspl","m",[["pages/a.png","QQ=="],{"relPath":"refs/b.jpg","base64":"QUI="}]])", "k",
       "/f.tspl", "m", two},
      {"unrecognised members repeated, of any type",
       R"({"version":1,"version":{"a":[true,false,null,-1.5e3]},"savedAt":"x","kind":"k"})",
       "k",
       std::nullopt,
       "",
       {}},
      {"128 levels", nested(128), "", std::nullopt, "", {}},
      {"long texts, escapes and characters beyond ASCII",
       "{\"kind\":\"0123456789abcdef0123456789abcdef\",\"manifest\":"
       "\"0123456789abcdef\\\"q\\\\\\u00e9\xC3\xA9\\n\",\"files\":[[\"p/"
       "\xC3\xA9.png\",\"QUJDREVGR0hJSktMTU5PUFFSU1RVVldY\"]]}",
       "0123456789abcdef0123456789abcdef",
       std::nullopt,
       "0123456789abcdef\"q\\\xC3\xA9\xC3\xA9\n",
       {{"p/\xC3\xA9.png", "QUJDREVGR0hJSktMTU5PUFFSU1RVVldY"}}},
  };
  for (const Case& c : cases) {
    const auto result = read_text(c.text);
    // On failure, the reader's description is printed, so a refused case shows why it was refused.
    ASSERT_TRUE(std::holds_alternative<AutosaveData>(result))
        << c.name << ": " << std::get<AutosaveReadError>(result).description;
    const AutosaveData& data = std::get<AutosaveData>(result);
    EXPECT_EQ(data.kind, c.kind) << c.name;
    EXPECT_EQ(data.project_file, c.project_file) << c.name;
    EXPECT_EQ(data.manifest, c.manifest) << c.name;
    EXPECT_EQ(data.files, c.files) << c.name;
  }
}

TEST_F(AutosaveFormat, ReaderRefusesWhatTheFormatRefuses) {
  // Each row pairs an input with a fragment its description must contain. The rows cover trailing
  // text and a second value, a repeated known member, entries with missing members, the wrong
  // length or type, a five-element array form, text that is neither object nor array, a cut-off
  // file, bytes that are not UTF-8, empty input, and one level too many.
  const std::pair<std::string, std::string> cases[] = {
      {"\xEF\xBB\xBF{\"kind\":\"k\"}", "byte-order mark"},
      {R"({"kind":"k"}x)", "line 1, column 13"},
      {R"({"kind":"k"} {})", "end of input"},
      {R"({"kind":"k","kind":"k"})", "duplicate field `kind` at line 1 column"},
      {R"({"files":[],"files":[]})", "duplicate field `files`"},
      {R"({"files":[{"relPath":"pages/a.png"}]})", "missing field `base64`"},
      {R"({"files":[{"base64":"QQ=="}]})", "missing field `relPath`"},
      {R"({"files":[{}]})", "missing field `relPath`"},
      {R"({"files":[{"relPath":"a","relPath":"b","base64":""}]})", "duplicate field `relPath`"},
      {R"({"files":[["pages/a.png"]]})", "invalid length 1, expected struct FileEntry with 2 elements"},
      {R"({"files":[["pages/a.png","QQ==","x"]]})", "invalid length 3"},
      {R"({"files":["pages/a.png"]})", "invalid type: a string, expected struct FileEntry"},
      {R"({"files":[[1,"QQ=="]]})", "invalid type: a number, expected a string"},
      {R"({"files":null})", "invalid type: null, expected an array"},
      {R"({"files":{}})", "invalid type: an object, expected an array"},
      {R"({"kind":1})", "invalid type: a number, expected a string"},
      {R"({"manifest":null})", "invalid type: null, expected a string"},
      {R"({"projectFile":false})", "expected a string or null"},
      {R"(["k",null,"m",[],"extra"])", "invalid length 5"},
      {R"("just a string")", "expected an object or an array"},
      {"{\"kind\":\"k\",\n \"manifest\":\"m\"", "line 2"},
      {"{\"kind\":\"\xC3\x28\"}", "ill-formed UTF-8"},
      {"", "parse error"},
      {nested(129), "nesting deeper than 128 levels"},
  };
  for (const auto& [text, fault] : cases) {
    const auto result = read_text(text);
    ASSERT_TRUE(std::holds_alternative<AutosaveReadError>(result)) << text;
    const AutosaveReadError& error = std::get<AutosaveReadError>(result);
    // Every content fault is reported as the parse step, which the open step below keeps apart
    // from a file that cannot be read.
    EXPECT_EQ(error.step, AutosaveReadError::Step::parse) << text;
    EXPECT_NE(error.description.find(fault), std::string::npos) << text << " → " << error.description;
    // Even for input that is not UTF-8, such as "\xC3\x28", the description itself must be valid
    // UTF-8.
    EXPECT_TRUE(is_utf8(error.description)) << text;
  }
}

// A missing file fails at the open step, and its description is the system's message with no
// lead-in.
TEST_F(AutosaveFormat, AMissingFileIsAnOpenFailure) {
  const auto result = read_autosave_file(temp / "none.bak");
  ASSERT_TRUE(std::holds_alternative<AutosaveReadError>(result));
  EXPECT_EQ(std::get<AutosaveReadError>(result).step, AutosaveReadError::Step::open);
  EXPECT_EQ(std::get<AutosaveReadError>(result).description,
            std::make_error_code(std::errc::no_such_file_or_directory).message());
}

}  // namespace
}  // namespace tp::autosave
