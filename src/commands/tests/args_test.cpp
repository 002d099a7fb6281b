/*
 * Tests ArgReader's decoding of key "k" as each argument type over many JSON payloads and a raw
 * byte body. read_as maps each rejection to a short kind, so every case's expected outcome is one
 * string. Each suite lists cases of one type, except that Files also holds repeated-member cases
 * for text types. Two plain tests check that TextUse::plain keeps NUL bytes and the full text of a
 * rejection.
 */
#include "src/commands/args.h"

#include <gtest/gtest.h>

#include "src/commands/reply.h"
#include "src/commands/tests/fakes.h"

namespace tp {
namespace {

// One value per ArgReader method that read_as calls.
enum class Type { text, u64, u32, boolean, optional_text, optional_u32, texts, files };

// Reads key "k" as `type` and says what came of it: "ok:<value>", "absent", or the kind of
// error ("missing", "type", "range", "bytes", "duplicate", "missing field", "length").
std::string read_as(Type type, const Call& call) {
  ArgReader args(call);
  try {
    switch (type) {
    case Type::text:
      // TextUse::path makes the reader refuse a NUL byte, as the PathsRefuseNul cases show; plain
      // keeps it.
      return "ok:" + args.text("k", TextUse::path);
    case Type::u64:
      return "ok:" + std::to_string(args.u64("k"));
    case Type::u32:
      return "ok:" + std::to_string(args.u32("k"));
    case Type::boolean:
      return args.boolean("k") ? "ok:true" : "ok:false";
    case Type::optional_text: {
      auto value = args.optional_text("k", TextUse::path);
      // An absent key and a null value both come back empty, per the OptionalText cases.
      return value ? "ok:" + *value : "absent";
    }
    case Type::optional_u32: {
      auto value = args.optional_u32("k");
      return value ? "ok:" + std::to_string(*value) : "absent";
    }
    case Type::texts: {
      std::string joined = "ok:";
      // Each element is followed by "|", so an empty array gives "ok:" and ["a","b"] gives
      // "ok:a|b|".
      for (const auto& text : args.texts("k", TextUse::path)) joined += text + "|";
      return joined;
    }
    case Type::files: {
      std::string joined = "ok:";
      // Entries join as relPath=base64|, whether written as an object or as a two-element array.
      for (const auto& entry : args.file_entries("k")) joined += entry.rel_path + "=" + entry.base64 + "|";
      return joined;
    }
    }
  } catch (const Rejection& rejection) {
    const std::string& text = rejection.text();
    const std::string head = "invalid args `k` for command `cmd`: ";
    // rfind at 0 is a prefix test: a rejection that does not begin with the key and command text
    // is reported whole.
    if (text.rfind(head, 0) != 0) return "unexpected text: " + text;
    // Needles are tried in order and the first found wins, so the order decides the kind when a
    // text holds more than one.
    for (auto [needle, kind] :
         std::initializer_list<std::pair<const char*, const char*>>{{"byte body", "bytes"},
                                                                    {"missing required key k", "missing"},
                                                                    {"out of range", "range"},
                                                                    {"duplicate field", "duplicate"},
                                                                    {"missing field", "missing field"},
                                                                    {"invalid length", "length"},
                                                                    {"invalid type", "type"},
                                                                    {"NUL", "nul"}})
      if (text.find(needle) != std::string::npos) return kind;
    // A rejection with the right head but no known reason shows its whole text in the failure.
    return "unclassified: " + text;
  }
  // Reached only if the switch gets a value outside the enum, since every case returns.
  return "unreachable";
}

struct TypeCase {
  Type type;
  const char* payload;  // JSON text; nullptr for a raw byte body
  // What read_as must return: "ok:<value>", "absent" or an error kind.
  std::string expected;
};

class ArgumentTypes : public ::testing::TestWithParam<TypeCase> {};

TEST_P(ArgumentTypes, DecodeAsTheTypeTableSays) {
  const TypeCase& c = GetParam();
  auto log = std::make_shared<test::AnswerLog>();
  // A null payload gives a two-byte raw body, which every typed read refuses as "bytes".
  Call call = c.payload ? test::json_call("cmd", c.payload, nullptr, log)
                        : test::bytes_call("cmd", Bytes{1, 2}, {}, nullptr, log);
  // The payload is streamed into the message so a failing case names its input.
  EXPECT_EQ(read_as(c.type, call), c.expected) << (c.payload ? c.payload : "<bytes>");
}

using enum Type;

// Every JSON type but string, null included, is a type error; a top-level value that is not an
// object (array, null, string) leaves the key missing.
INSTANTIATE_TEST_SUITE_P(
    Text, ArgumentTypes,
    ::testing::Values(TypeCase{text, R"({})", "missing"}, TypeCase{text, R"({"k":null})", "type"},
                      TypeCase{text, R"({"k":5})", "type"}, TypeCase{text, R"({"k":true})", "type"},
                      TypeCase{text, R"({"k":["a"]})", "type"}, TypeCase{text, R"({"k":""})", "ok:"},
                      TypeCase{text, R"({"k":"a b","other":1})", "ok:a b"},
                      TypeCase{text, R"({"K":"a"})", "missing"},  // keys compare byte for byte
                      TypeCase{text, R"(["a"])", "missing"}, TypeCase{text, R"(null)", "missing"},
                      TypeCase{text, R"("k")", "missing"}, TypeCase{text, nullptr, "bytes"}));

// Integers only: 3.0 and 1e3 are floats and so type errors, negatives are range errors, and
// 18446744073709551615 is the largest accepted. -99999999999999999999 and 18446744073709551616 are
// parsed as floats noted as oversized integers, and still come out as range, not type.
INSTANTIATE_TEST_SUITE_P(
    U64, ArgumentTypes,
    ::testing::Values(TypeCase{u64, R"({})", "missing"}, TypeCase{u64, R"({"k":null})", "type"},
                      TypeCase{u64, R"({"k":"5"})", "type"}, TypeCase{u64, R"({"k":true})", "type"},
                      TypeCase{u64, R"({"k":3.0})", "type"}, TypeCase{u64, R"({"k":3.5})", "type"},
                      TypeCase{u64, R"({"k":1e3})", "type"}, TypeCase{u64, R"({"k":-1})", "range"},
                      TypeCase{u64, R"({"k":-9223372036854775808})", "range"},
                      TypeCase{u64, R"({"k":-99999999999999999999})", "range"},
                      TypeCase{u64, R"({"k":0})", "ok:0"},
                      TypeCase{u64, R"({"k":18446744073709551615})", "ok:18446744073709551615"},
                      TypeCase{u64, R"({"k":18446744073709551616})", "range"},
                      TypeCase{u64, R"([1])", "missing"}, TypeCase{u64, nullptr, "bytes"}));

// The bound is 4294967295: one more, or a value beyond 64 bits, is range; a bare 7 at the top is
// not an object, so the key is missing.
INSTANTIATE_TEST_SUITE_P(
    U32, ArgumentTypes,
    ::testing::Values(TypeCase{u32, R"({})", "missing"}, TypeCase{u32, R"({"k":null})", "type"},
                      TypeCase{u32, R"({"k":"5"})", "type"}, TypeCase{u32, R"({"k":3.0})", "type"},
                      TypeCase{u32, R"({"k":1e3})", "type"}, TypeCase{u32, R"({"k":-1})", "range"},
                      TypeCase{u32, R"({"k":4294967295})", "ok:4294967295"},
                      TypeCase{u32, R"({"k":4294967296})", "range"},
                      TypeCase{u32, R"({"k":18446744073709551616})", "range"},
                      TypeCase{u32, R"(7)", "missing"}, TypeCase{u32, nullptr, "bytes"}));

// Only JSON true and false pass; 0, 1, 1.0 and "true" are type errors.
INSTANTIATE_TEST_SUITE_P(
    Boolean, ArgumentTypes,
    ::testing::Values(TypeCase{boolean, R"({})", "missing"}, TypeCase{boolean, R"({"k":null})", "type"},
                      TypeCase{boolean, R"({"k":0})", "type"}, TypeCase{boolean, R"({"k":1})", "type"},
                      TypeCase{boolean, R"({"k":1.0})", "type"}, TypeCase{boolean, R"({"k":"true"})", "type"},
                      TypeCase{boolean, R"({"k":true})", "ok:true"},
                      TypeCase{boolean, R"({"k":false})", "ok:false"},
                      TypeCase{boolean, R"([true])", "missing"}, TypeCase{boolean, nullptr, "bytes"}));

// Absent and null both read as no value, yet a wrong type is still refused, and a non-object
// payload reads as absent rather than missing.
INSTANTIATE_TEST_SUITE_P(OptionalText, ArgumentTypes,
                         ::testing::Values(TypeCase{optional_text, R"({})", "absent"},
                                           TypeCase{optional_text, R"({"k":null})", "absent"},
                                           TypeCase{optional_text, R"({"k":"x"})", "ok:x"},
                                           TypeCase{optional_text, R"({"k":""})", "ok:"},
                                           TypeCase{optional_text, R"({"k":5})", "type"},
                                           TypeCase{optional_text, R"({"k":false})", "type"},
                                           TypeCase{optional_text, R"([1])", "absent"},
                                           TypeCase{optional_text, R"(null)", "absent"},
                                           TypeCase{optional_text, nullptr, "bytes"}));

// 2025 and 4294967295 pass; range and type rules match U32, and a top-level string reads as
// absent.
INSTANTIATE_TEST_SUITE_P(OptionalU32, ArgumentTypes,
                         ::testing::Values(TypeCase{optional_u32, R"({})", "absent"},
                                           TypeCase{optional_u32, R"({"k":null})", "absent"},
                                           TypeCase{optional_u32, R"({"k":2025})", "ok:2025"},
                                           TypeCase{optional_u32, R"({"k":4294967295})", "ok:4294967295"},
                                           TypeCase{optional_u32, R"({"k":4294967296})", "range"},
                                           TypeCase{optional_u32, R"({"k":-1})", "range"},
                                           TypeCase{optional_u32, R"({"k":3.0})", "type"},
                                           TypeCase{optional_u32, R"({"k":1e3})", "type"},
                                           TypeCase{optional_u32, R"({"k":"7"})", "type"},
                                           TypeCase{optional_u32, R"("x")", "absent"},
                                           TypeCase{optional_u32, nullptr, "bytes"}));

// Every element must be a string: an empty array passes as "ok:", while a bare string, a null
// element or an object keyed "0" is a type error.
INSTANTIATE_TEST_SUITE_P(
    Texts, ArgumentTypes,
    ::testing::Values(TypeCase{texts, R"({})", "missing"}, TypeCase{texts, R"({"k":null})", "type"},
                      TypeCase{texts, R"({"k":[]})", "ok:"}, TypeCase{texts, R"({"k":["a","b"]})", "ok:a|b|"},
                      TypeCase{texts, R"({"k":["a",1]})", "type"},
                      TypeCase{texts, R"({"k":["a",null]})", "type"}, TypeCase{texts, R"({"k":"a"})", "type"},
                      TypeCase{texts, R"({"k":{"0":"a"}})", "type"}, TypeCase{texts, R"([["a"]])", "missing"},
                      TypeCase{texts, nullptr, "bytes"}));

// Entries may be {relPath, base64} objects with extra members ignored, or [relPath, base64] pairs,
// mixed in one array. An object missing a field is "missing field", a pair of another length is
// "length", and a non-string field or an element of another kind is "type". relPath or base64
// written twice in an entry, or k written twice at the top for any type, is "duplicate", while a
// repeated member the reader never reads passes. A NUL in relPath is refused in both forms.
INSTANTIATE_TEST_SUITE_P(
    Files, ArgumentTypes,
    ::testing::Values(
        TypeCase{files, R"({})", "missing"}, TypeCase{files, R"({"k":null})", "type"},
        TypeCase{files, R"({"k":{}})", "type"}, TypeCase{files, R"({"k":[]})", "ok:"},
        TypeCase{files, R"({"k":[{"relPath":"a.png","base64":"QQ=="}]})", "ok:a.png=QQ==|"},
        TypeCase{files, R"({"k":[{"base64":"QQ==","relPath":"a.png","size":3}]})", "ok:a.png=QQ==|"},
        TypeCase{files, R"({"k":[["a.png","QQ=="]]})", "ok:a.png=QQ==|"},
        TypeCase{files, R"({"k":[["a.png","QQ=="],{"relPath":"b.png","base64":""}]})",
                 "ok:a.png=QQ==|b.png=|"},
        TypeCase{files, R"({"k":[{"relPath":"a.png"}]})", "missing field"},
        TypeCase{files, R"({"k":[{}]})", "missing field"},
        TypeCase{files, R"({"k":[{"relPath":"a","base64":"QQ==","base64":"Qg=="}]})", "duplicate"},
        TypeCase{files, R"({"k":[{"relPath":"a","relPath":"b","base64":"QQ=="}]})", "duplicate"},
        TypeCase{files, R"({"k":[{"relPath":"a","base64":"QQ==","x":1,"x":2}]})", "ok:a=QQ==|"},
        TypeCase{files, R"({"k":[],"k":[["a","QQ=="]]})", "duplicate"},
        TypeCase{text, R"({"k":"a","k":"b"})", "duplicate"},
        TypeCase{optional_text, R"({"k":null,"k":"b"})", "duplicate"},
        TypeCase{text, R"({"k":"a","other":1,"other":2})", "ok:a"},
        TypeCase{files, R"({"k":[{"relPath":1,"base64":"QQ=="}]})", "type"},
        TypeCase{files, R"({"k":[{"relPath":"a","base64":null}]})", "type"},
        TypeCase{files, R"({"k":[["a.png"]]})", "length"}, TypeCase{files, R"({"k":[[]]})", "length"},
        TypeCase{files, R"({"k":[["a","b","c"]]})", "length"}, TypeCase{files, R"({"k":[["a",1]]})", "type"},
        TypeCase{files, R"({"k":[5]})", "type"}, TypeCase{files, R"({"k":["a.png"]})", "type"},
        TypeCase{files, R"({"k":[["a","QQ=="],7]})", "type"},
        TypeCase{files, R"({"k":[{"relPath":"a\u0000b","base64":""}]})", "nul"},
        TypeCase{files, R"({"k":[["a\u0000b",""]]})", "nul"}, TypeCase{files, nullptr, "bytes"}));

// Path use refuses a decoded U+0000 in a single, an optional or a listed text.
INSTANTIATE_TEST_SUITE_P(PathsRefuseNul, ArgumentTypes,
                         ::testing::Values(TypeCase{text, R"({"k":"a\u0000b"})", "nul"},
                                           TypeCase{optional_text, R"({"k":"\u0000"})", "nul"},
                                           TypeCase{texts, R"({"k":["ok","a\u0000"]})", "nul"}));

// The three reads return the NUL byte itself, so std::string("a\0b", 3) is needed to compare the
// full length.
TEST(ArgumentReader, PlainTextKeepsNul) {
  auto log = std::make_shared<test::AnswerLog>();
  Call call = test::json_call("cmd", R"({"k":"a\u0000b","o":"\u0000","l":["\u0000"]})", nullptr, log);
  ArgReader args(call);
  EXPECT_EQ(args.text("k", TextUse::plain), std::string("a\0b", 3));
  // An optional compares equal to a string only when it holds that value.
  EXPECT_EQ(args.optional_text("o", TextUse::plain), std::string(1, '\0'));
  EXPECT_EQ(args.texts("l", TextUse::plain), std::vector<std::string>{std::string(1, '\0')});
}

// Checks the whole text, which read_as matches only by head and needle: key and command in
// backticks, then a reason that names the key again.
TEST(ArgumentReader, ErrorNamesKeyCommandAndReason) {
  auto log = std::make_shared<test::AnswerLog>();
  Call call = test::json_call("set_dirty", R"({})", nullptr, log);
  ArgReader args(call);
  try {
    args.boolean("dirty");
    // Reached only if the read returns instead of throwing.
    FAIL() << "no error";
  } catch (const Rejection& rejection) {
    EXPECT_EQ(rejection.text(), "invalid args `dirty` for command `set_dirty`: missing required key dirty");
  }
}

}  // namespace
}  // namespace tp
