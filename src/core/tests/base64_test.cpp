/*
 * Tests the Base64 encoder and strict decoder: round trips over each length remainder, the
 * standard vectors, piecewise encoding into one buffer, a symbol-by-symbol reference encoder,
 * canonical decodes, the exact error text of each refused form, and the alphabet-only check.
 */
#include "src/core/base64.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tp::base64 {
namespace {

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

TEST(Base64, EncodesWithPaddingAndDecodesBackEveryByteValue) {
  EXPECT_EQ(encode({}), "");
  EXPECT_EQ(encode(bytes_of("A")), "QQ==");
  EXPECT_EQ(encode(bytes_of("AB")), "QUI=");
  EXPECT_EQ(encode(bytes_of("ABC")), "QUJD");
  std::vector<std::uint8_t> all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<std::uint8_t>(255 - i));
  // Lengths 0, 37, 74, 111, 148, 185 and 222 leave remainders 0, 1, 2, 0, 1, 2, 0 mod 3, so each
  // padding case is round-tripped.
  for (std::size_t length = 0; length <= all.size(); length += 37) {
    const std::vector<std::uint8_t> part(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(length));
    const auto back = decode(encode(part));
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(back.value(), part);
  }
}

TEST(Base64, EncodesTheStandardVectorsWholeAndInPiecesOfWholeGroups) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {"foobarfoobar!", "Zm9vYmFyZm9vYmFyIQ=="},
      {"\xfb\xff\xbf\xfb\xff\xbf\xfb\xff", "+/+/+/+/+/8="},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(encode(bytes_of(bytes)), text) << text;

  std::vector<std::uint8_t> bytes(1000);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7919 >> 3);
  const std::string whole = encode(bytes);
  // Pieces of 3, 6, 9 and 300 bytes are whole groups with a shorter tail; 999 leaves a single last
  // byte, encoded at offset 999 / 3 * 4 = 1332 of the 1336 characters.
  for (const std::size_t piece : {3u, 6u, 9u, 300u, 999u}) {
    // Prefilled with "?" so that a position no piece wrote shows up in the comparison.
    std::string text(encoded_size(bytes.size()), '?');
    for (std::size_t at = 0; at < bytes.size(); at += piece)
      encode_to(std::span(bytes).subspan(at, std::min(piece, bytes.size() - at)), text.data() + at / 3 * 4);
    EXPECT_EQ(text, whole) << piece;
  }
}

TEST(Base64, EveryLengthEncodesAsSymbolBySymbol) {
  constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::vector<std::uint8_t> bytes(200);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 2654435761u >> 11);
  // Bytes whose text is the whole alphabet in order.
  for (std::uint32_t g = 0; g < 16; ++g) {
    // Packs the symbol indices 4g to 4g+3 as four 6-bit fields; g = 0 to 15 covers indices 0 to
    // 63, stored as 48 bytes from offset 100.
    const std::uint32_t group = 4 * g << 18 | (4 * g + 1) << 12 | (4 * g + 2) << 6 | (4 * g + 3);
    for (std::uint32_t k = 0; k < 3; ++k)
      bytes[100 + 3 * g + k] = static_cast<std::uint8_t>(group >> (16 - 8 * k));
  }
  for (std::size_t length = 0; length <= bytes.size(); ++length) {
    std::string expected;
    for (std::size_t at = 0; at < length; at += 3) {
      const std::size_t n = std::min<std::size_t>(3, length - at);
      std::uint32_t group = 0;
      // Builds the 24-bit group big-endian with missing bytes as zero; n bytes give n + 1 symbols
      // and "=" fills the rest of the 4, so n = 1 gives two symbols and "==".
      for (std::size_t k = 0; k < 3; ++k) group = group << 8 | (k < n ? bytes[at + k] : 0);
      for (std::size_t k = 0; k < 4; ++k) expected += k <= n ? alphabet[group >> (18 - 6 * k) & 63] : '=';
    }
    EXPECT_EQ(encode(std::span(bytes).first(length)), expected) << length;
  }
  // The 48 bytes are 16 whole groups, so their text is exactly the 64 alphabet symbols.
  EXPECT_EQ(encode(std::span(bytes).subspan(100, 48)), alphabet);
}

TEST(Base64, DecodesCanonicalTexts) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", ""}, {"QQ==", "A"}, {"QUI=", "AB"}, {"QUJD", "ABC"}, {"QUJDRA==", "ABCD"}, {"+/8=", "\xfb\xff"}};
  for (const auto& [text, expected] : cases) {
    const auto decoded = decode(text);
    ASSERT_TRUE(decoded.ok()) << text << ": " << decoded.error();
    EXPECT_EQ(decoded.value(), bytes_of(expected)) << text;
  }
}

TEST(Base64, RefusesEveryNonCanonicalFormWithItsOwnText) {
  // A byte outside the alphabet, or "=" where no padding can stand, is reported before the length
  // (compare "=" with "Q"); a length of 1 mod 4 is a length error, while 2 or 3 mod 4 is a padding
  // error; "R" and "J" are refused because their unused low bits are not zero.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"QQ", "Invalid padding"},
      {"QQ=", "Invalid padding"},
      {"QUJDRA", "Invalid padding"},
      {"Q", "Invalid input length: 1"},
      {"QUJDR", "Invalid input length: 5"},
      {"QUJD\n", "Invalid symbol 10, offset 4."},
      {"QU JD", "Invalid symbol 32, offset 2."},
      {"QUJD\r\nQQ==", "Invalid symbol 13, offset 4."},
      {"QR==", "Invalid last symbol 82, offset 1."},
      {"QUJ=", "Invalid last symbol 74, offset 2."},
      {"Q===", "Invalid symbol 61, offset 1."},
      {"QQ=A", "Invalid symbol 61, offset 2."},
      {"=", "Invalid symbol 61, offset 0."},
      {"QQ==QQ==", "Invalid symbol 61, offset 2."},
      {"QUJD-_==", "Invalid symbol 45, offset 4."},
      {"QUJD\xC3\xA9Q=", "Invalid symbol 195, offset 4."},
  };
  for (const auto& [text, expected] : cases) {
    const auto decoded = decode(text);
    ASSERT_FALSE(decoded.ok()) << text;
    EXPECT_EQ(decoded.error(), expected) << text;
  }
}

TEST(Base64, AlphabetCheckLooksAtCharactersOnly) {
  EXPECT_TRUE(uses_alphabet_only(""));
  EXPECT_TRUE(uses_alphabet_only("Az09+/=="));
  EXPECT_TRUE(uses_alphabet_only("=QQ"));  // places of "=" are not its concern
  EXPECT_FALSE(uses_alphabet_only("QQ==\n"));
  EXPECT_FALSE(uses_alphabet_only("QQ-_"));
}

}  // namespace
}  // namespace tp::base64
