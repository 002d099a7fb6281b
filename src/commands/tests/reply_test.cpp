/*
 * Tests Reply, which wraps a Responder and a command name and sends one answer per call, and the
 * answer overloads that turn each result type into JSON text, bytes or an error; it also tests
 * parse_call_json. Recorded pairs a fresh AnswerLog with a Reply that writes into it. answered
 * hands one result to a new Reply and returns the single recorded Answer, checking that exactly
 * one was given.
 */
#include "src/commands/reply.h"

#include <gtest/gtest.h>

#include "src/commands/json_payload.h"
#include "src/core/records.h"
#include "src/commands/tests/fakes.h"

namespace tp {
namespace {

using test::Answer;

struct Recorded {
  std::shared_ptr<test::AnswerLog> log = std::make_shared<test::AnswerLog>();
  // log is declared first because members initialize in declaration order, so it exists when the
  // responder is built from it.
  Reply reply{std::make_unique<test::RecordingResponder>(log), "cmd"};
};

template <typename T>
Answer answered(T&& result) {
  Recorded r;
  answer(r.reply, std::forward<T>(result));
  EXPECT_EQ(r.log->answers().size(), 1u);
  // answers() returns a copy taken under the log's lock, so each call is a fresh snapshot.
  return r.log->answers().at(0);
}

TEST(Reply, AnswersOnceAndNeverDropsACall) {
  auto log = std::make_shared<test::AnswerLog>();
  {
    Reply reply(std::make_unique<test::RecordingResponder>(log), "cmd");
    // Only this first answer is recorded; the error and bytes that follow are ignored.
    reply.null();
    reply.error("second");
    reply.bytes({1});
  }
  ASSERT_EQ(log->answers().size(), 1u);
  EXPECT_EQ(log->answers()[0].text, "null");

  auto dropped = std::make_shared<test::AnswerLog>();
  { Reply reply(std::make_unique<test::RecordingResponder>(dropped), "cmd"); }
  ASSERT_EQ(dropped->answers().size(), 1u);
  EXPECT_EQ(dropped->answers()[0].kind, Answer::Kind::error);
}

TEST(Reply, ResultsBecomeTheirAnswers) {
  // An ok Status and an empty optional both answer "null", an error Status becomes a rejection
  // carrying its message, and an invalid byte inside a string is replaced in the JSON text rather
  // than making the answer fail.
  EXPECT_EQ(answered(ok_status()).text, "null");
  EXPECT_EQ(answered(Status(Error{"Invalid name: a/b"})).text, "Invalid name: a/b");
  EXPECT_EQ(answered(Status(Error{"Invalid name: a/b"})).kind, Answer::Kind::error);
  EXPECT_EQ(answered(true).text, "true");
  EXPECT_EQ(answered(std::optional<std::string>()).text, "null");
  EXPECT_EQ(answered(std::optional<std::uint64_t>(1700000000000)).text, "1700000000000");
  EXPECT_EQ(answered(Outcome<std::string>(std::string("/p/Auto Saves/a-01.bak"))).text,
            R"("/p/Auto Saves/a-01.bak")");
  EXPECT_EQ(answered(std::string("bad \xff byte")).text, "\"bad \xef\xbf\xbd byte\"");

  // Bytes go out as a bytes answer, not as JSON text.
  Answer bytes = answered(Outcome<Bytes>(Bytes{0, 255}));
  EXPECT_EQ(bytes.kind, Answer::Kind::bytes);
  EXPECT_EQ(bytes.bytes, (Bytes{0, 255}));
  EXPECT_EQ(answered(Outcome<Bytes>(Error{"Failed to read x"})).kind, Answer::Kind::error);
}

TEST(Reply, RecordsKeepTheirMemberOrder) {
  // Keys follow the record's member order (projectJson, filePaths, dir), not alphabetical order;
  // an empty optional member becomes null and repeated vector entries are kept.
  EXPECT_EQ(answered(ProjectLoadResult{"{}", {"pages/a.png"}, "/p"}).text,
            R"({"projectJson":"{}","filePaths":["pages/a.png"],"dir":"/p"})");
  EXPECT_EQ(answered(std::optional<AutosaveEntry>(AutosaveEntry{"/p/a.bak", 5})).text,
            R"({"path":"/p/a.bak","modifiedMs":5})");
  EXPECT_EQ(answered(OpenedAutosave{"autosave", std::nullopt, "m", {"a", "a"}}).text,
            R"({"kind":"autosave","projectFile":null,"manifest":"m","relPaths":["a","a"]})");
  EXPECT_EQ(answered(std::vector<AeInstall>{{2025, "After Effects 2025", "/x/AfterFX.exe"}}).text,
            R"([{"year":2025,"name":"After Effects 2025","path":"/x/AfterFX.exe"}])");
  EXPECT_EQ(answered(std::vector<AeScriptStatus>{{"AE", true, false}}).text,
            R"([{"name":"AE","installed":true,"outdated":false}])");
  EXPECT_EQ(answered(Outcome<std::optional<UpdateInfo>>(
                         std::optional<UpdateInfo>(UpdateInfo{"1.0.0", "0.5.3", std::nullopt})))
                .text,
            R"({"version":"1.0.0","currentVersion":"0.5.3","notes":null})");
  EXPECT_EQ(answered(Outcome<std::optional<UpdateInfo>>(std::optional<UpdateInfo>())).text, "null");
}

// The parsed value keeps the last of a repeated member, while facts list each repeat as a JSON
// pointer in the order the repeats were met: "/files/0/base64" before "/a", since the second "a"
// closes the text. 18446744073709551616 is one past the largest 64-bit unsigned value and is noted
// as oversized, as is a negative integer too large to hold; 3.0 and 1e3 stay floating point.
TEST(CallJson, NotesWhatTheValueCannotShow) {
  ParsedJson parsed = parse_call_json(
      R"({"a":1,"files":[{"relPath":"x","base64":"1","base64":"2"},[1,2]],"big":18446744073709551616,"f":3.0,"e":1e3,"a":2})");
  EXPECT_EQ(parsed.value["a"], 2) << "the last of a repeated member counts";
  EXPECT_EQ(parsed.value["files"][0]["base64"], "2");
  using pointer = nlohmann::json::json_pointer;
  EXPECT_EQ(parsed.facts.repeated_members, (std::vector<pointer>{pointer("/files/0/base64"), pointer("/a")}));
  EXPECT_EQ(parsed.facts.oversized_integers, std::vector<pointer>{pointer("/big")});
  EXPECT_TRUE(parsed.value["f"].is_number_float());
  EXPECT_TRUE(parsed.value["e"].is_number_float());
  EXPECT_TRUE(parse_call_json("[-99999999999999999999]").facts.oversized_integers.at(0) == pointer("/0"));
}

TEST(CallJson, RefusesMalformedText) {
  // Empty text, an unclosed object, trailing text, single quotes, a trailing comma, a lone
  // surrogate escape, a raw invalid byte and a comment all throw; an escaped U+0000 is accepted
  // and kept inside the string.
  for (const char* text :
       {"", "{", R"({"a":1} x)", R"({'a':1})", "[1,]", R"("\ud800")", "{\"a\":\"\xff\"}", "/**/1"})
    EXPECT_THROW(parse_call_json(text), nlohmann::json::exception) << text;
  EXPECT_EQ(parse_call_json(R"("a\u0000b")").value.get<std::string>(), std::string("a\0b", 3));
}

TEST(CallJson, NestingIsBoundedBeforeAnythingRecursesIntoIt) {
  auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  // Exactly kMaxCallJsonDepth levels pass and one more throws length_error; a million unclosed
  // brackets and 70,000 balanced ones nested in an object throw the same error instead of
  // overflowing the stack.
  EXPECT_NO_THROW(parse_call_json(nested(kMaxCallJsonDepth)));
  EXPECT_THROW(parse_call_json(nested(kMaxCallJsonDepth + 1)), std::length_error);
  // Deep enough to overflow the stack of any recursive walk, unbalanced and balanced.
  EXPECT_THROW(parse_call_json(std::string(1'000'000, '[')), std::length_error);
  EXPECT_THROW(parse_call_json("{\"payload\":" + std::string(70'000, '[') + std::string(70'000, ']') + "}"),
               std::length_error);
}

}  // namespace
}  // namespace tp
