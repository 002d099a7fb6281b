#pragma once
// Standard Base64 ("+" and "/", "=" padding) with a strict decoder: padding required and
// canonical, no white space, the unused low bits of the last symbol zero. Its error texts
// reach the page behind a localised lead-in, so their wording is fixed.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "src/core/outcome.h"

namespace tp::base64 {

// The padded standard encoding of `bytes`; empty for no bytes.
std::string encode(std::span<const std::uint8_t> bytes);

// The length of the padded encoding of `size` bytes.
constexpr std::size_t encoded_size(std::size_t size) { return (size + 2) / 3 * 4; }

// Writes the padded encoding of `bytes` to `out`, which has room for encoded_size(bytes.size())
// characters. A long input may be encoded piece by piece into one text when every piece but
// the last holds a multiple of 3 bytes.
void encode_to(std::span<const std::uint8_t> bytes, char* out);

// Decodes `text` strictly. Failures, with offsets counted from 0 and bytes as decimal
// numbers: "Invalid symbol <byte>, offset <offset>.", "Invalid input length: <length>",
// "Invalid last symbol <byte>, offset <offset>." and "Invalid padding".
Outcome<std::vector<std::uint8_t>> decode(std::string_view text);

// True when every byte of `text` is a letter, a digit, "+", "/" or "=" (nothing else about
// the text is checked; the empty text passes).
bool uses_alphabet_only(std::string_view text);

}  // namespace tp::base64
