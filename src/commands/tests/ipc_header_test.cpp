/*
 * Checks read_ipc_header, which finds a named request header and returns its percent-encoded value
 * decoded to UTF-8 text, and take_raw_bytes. encode_component reproduces the page's encoding so a
 * path with non-ASCII characters can make the round trip, and read folds the Outcome into one
 * string, "ok:" plus the value or else the error text, so each case compares against a single
 * expected string. The cases show two errors: "bad header" for a broken escape or invalid decoded
 * UTF-8, and "missing header" when no header has the name or its raw value holds a byte such as
 * DEL, a line break, NUL or any byte above 0x7F.
 */
#include <cctype>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/commands/raw_body.h"
#include "src/commands/tests/fakes.h"

namespace tp {
namespace {

// The page's encoding of a header value: every byte outside A-Z a-z 0-9 - _ . ! ~ * ' ( )
// as "%" and two hexadecimal digits.
std::string encode_component(std::string_view text, bool lower_hex) {
  // The digit case is a choice so the same text can be encoded both ways; the decoder must accept
  // either.
  const char* digits = lower_hex ? "0123456789abcdef" : "0123456789ABCDEF";
  std::string out;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // The byte is passed as unsigned char because std::isalnum on a negative char is undefined.
    if (std::isalnum(byte) || std::string_view("-_.!~*'()").find(c) != std::string_view::npos) {
      out.push_back(c);
    } else {
      out += '%';
      // High nibble, then low nibble: "/" (0x2F) becomes "%2F".
      out += digits[byte >> 4];
      out += digits[byte & 15];
    }
  }
  return out;
}

std::string read(const Headers& headers, std::string_view name) {
  Outcome<std::string> value = read_ipc_header(headers, name);
  // The "ok:" prefix keeps an empty decoded value ("ok:") apart from any error text.
  return value.ok() ? "ok:" + value.value() : value.error();
}

std::string read_value(std::string value) {
  return read(test::headers({{"x-dir", std::move(value)}}), "x-dir");
}

TEST(IpcHeader, JapanesePathDecodesFromEitherHexCase) {
  const std::string path = "C:\\Users\\ユーザー\\Documents\\Tessaplan Projects\\絵コンテ 第1話";
  EXPECT_EQ(read_value(encode_component(path, false)), "ok:" + path);
  EXPECT_EQ(read_value(encode_component(path, true)), "ok:" + path);
  // The two encodings must differ, which proves the path holds escapes with letter digits and both
  // hex cases were really exercised.
  EXPECT_NE(encode_component(path, false), encode_component(path, true));
}

TEST(IpcHeader, ValuesAsTheDecoderTakesThem) {
  struct Case {
    std::string value;
    std::string expected;
  };
  // "+" stays "+" rather than becoming a space, a tab passes raw, and an escape needs exactly two
  // hex digits, so "100%" and "%4" are refused.
  const std::vector<Case> cases = {
      {"", "ok:"},
      {"a+b", "ok:a+b"},
      {"a\tb", "ok:a\tb"},
      {"a b%20c", "ok:a b c"},
      {"%25", "ok:%"},
      {"100%", "bad header: x-dir"},
      {"%4", "bad header: x-dir"},
      {"a%4", "bad header: x-dir"},
      {"%zz", "bad header: x-dir"},
      {"%4g", "bad header: x-dir"},
      {"%C3%28", "bad header: x-dir"},        // lead byte, then a byte that cannot continue it
      {"%E3%81", "bad header: x-dir"},        // sequence cut short
      {"%C0%AF", "bad header: x-dir"},        // overlong form
      {"%ED%A0%80", "bad header: x-dir"},     // surrogate
      {"%F4%90%80%80", "bad header: x-dir"},  // beyond U+10FFFF
      {"%FF", "bad header: x-dir"},
      {"a%00b", "bad header: x-dir"},  // a decoded U+0000 never reaches a path
      {"a\x7f", "missing header: x-dir"},
      {"a\x80", "missing header: x-dir"},
      {"\xe7\xb5\xb5", "missing header: x-dir"},  // raw UTF-8 is not a percent-encoded value
      {"a\nb", "missing header: x-dir"},
      {std::string("a\0b", 3), "missing header: x-dir"},
  };
  for (const Case& c : cases) EXPECT_EQ(read_value(c.value), c.expected) << c.value;
}

TEST(IpcHeader, LookupFollowsHttp) {
  // Names match without regard to case, the first of two headers with one name wins, a longer name
  // such as "x-dirs" does not match, and a value with an unacceptable raw byte counts as absent.
  EXPECT_EQ(read(test::headers({{"X-Path", "%2Ftmp%2Fa.pdf"}}), "x-path"), "ok:/tmp/a.pdf");
  EXPECT_EQ(read(test::headers({{"x-rel", "first"}, {"X-REL", "second"}}), "x-rel"), "ok:first");
  EXPECT_EQ(read(test::headers({{"X-DIR", "%zz"}}), "x-dir"), "bad header: x-dir");
  EXPECT_EQ(read(test::headers({{"X-DIR", "\x80"}}), "x-dir"), "missing header: x-dir");
  EXPECT_EQ(read(test::headers({{"x-dirs", "a"}}), "x-dir"), "missing header: x-dir");
  EXPECT_EQ(read(Headers(), "x-rel"), "missing header: x-rel");
}

TEST(RawBody, OnlyBytesPass) {
  // Only a bytes payload passes; a JSON object and JSON null are both refused with the same text.
  Outcome<Bytes> bytes = take_raw_bytes(Payload(Bytes{1, 2, 3}));
  ASSERT_TRUE(bytes.ok());
  EXPECT_EQ(bytes.value(), (Bytes{1, 2, 3}));
  EXPECT_EQ(take_raw_bytes(Payload(nlohmann::json::object())).error(), "expected raw bytes");
  EXPECT_EQ(take_raw_bytes(Payload(nlohmann::json())).error(), "expected raw bytes");
}

}  // namespace
}  // namespace tp
