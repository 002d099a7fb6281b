/*
 * Checks registry_text case by case against UTF-16LE data built by utf16le: terminators and their
 * removal, multi-strings, empty data, non-ASCII text, surrogate pairs and lone surrogates, an odd
 * trailing byte, and value types that give no text. The literals with the s suffix keep the
 * embedded NULs at which a plain literal's view would end.
 */
#include "src/i18n/registry_text.h"

#include <vector>

#include <gtest/gtest.h>

#include "src/platform/registry.h"

namespace tp::i18n {
namespace {

using platform::kRegExpandSz;
using platform::kRegMultiSz;
using platform::kRegSz;

// UTF-16 code units as little-endian bytes; `odd` adds one stray byte at the end.
std::vector<std::uint8_t> utf16le(std::u16string_view units, bool odd = false) {
  std::vector<std::uint8_t> bytes;
  for (char16_t u : units) {
    bytes.push_back(static_cast<std::uint8_t>(u & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(u >> 8));
  }
  // The decoder only looks at the byte count for a leftover byte, so its value does not matter.
  if (odd) bytes.push_back(0x41);
  return bytes;
}

TEST(RegistryTextTest, DecodesTextValuesLikeTheInstallerWroteThem) {
  using namespace std::string_literals;
  const struct {
    const char* name;
    std::uint32_t type;
    std::vector<std::uint8_t> data;
    // Type codes other than the three string kinds expect nullopt even when the bytes hold valid
    // text.
    std::optional<std::string> expected;
  } cases[] = {
      {"string with its terminator", kRegSz, utf16le(u"en\0"s), "en"},
      {"a blank is kept", kRegSz, utf16le(u"en \0"s), "en "},
      {"several terminators", kRegSz, utf16le(u"ko\0\0\0"s), "ko"},
      {"no terminator", kRegSz, utf16le(u"ja"), "ja"},
      {"expandable string", kRegExpandSz, utf16le(u"ko\0"s), "ko"},
      {"multi-string", kRegMultiSz, utf16le(u"ja\0en\0\0"s), "ja\nen"},
      {"empty multi-string", kRegMultiSz, utf16le(u"\0"s), ""},
      {"inner NUL of a string stays", kRegSz, utf16le(u"e\0n\0"s), "e\0n"s},
      {"empty data", kRegSz, {}, ""},
      {"non-ASCII", kRegSz, utf16le(u"日本語\0"s), "日本語"},
      {"surrogate pair", kRegSz, utf16le(u"\xD83D\xDE00"), "\xF0\x9F\x98\x80"},
      {"lone high surrogate", kRegSz,
       utf16le(u"\xD800"
               u"a"),
       "\xEF\xBF\xBD"
       "a"},
      {"lone low surrogate", kRegSz, utf16le(u"\xDC00\0"s), "\xEF\xBF\xBD"},
      {"high surrogate at the end", kRegSz, utf16le(u"a\xD83D"), "a\xEF\xBF\xBD"},
      {"odd last byte", kRegSz, utf16le(u"en", true), "en\xEF\xBF\xBD"},
      {"number value", 4, {1, 0, 0, 0}, std::nullopt},
      {"binary value", 3, utf16le(u"en\0"s), std::nullopt},
      {"no value kind", 0, utf16le(u"en\0"s), std::nullopt},
  };
  // Comparing optionals checks both that text came back and what it is.
  for (const auto& c : cases) EXPECT_EQ(registry_text(c.type, c.data), c.expected) << c.name;
}

}  // namespace
}  // namespace tp::i18n
