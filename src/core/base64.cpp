#include "src/core/base64.h"

#include <array>
#include <bit>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace tp::base64 {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint8_t kInvalid = 0xFF;
constexpr char kPad = '=';

constexpr std::array<std::uint8_t, 256> make_decode_table() {
  std::array<std::uint8_t, 256> table{};
  for (auto& value : table) value = kInvalid;
  for (std::uint8_t i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = i;
  return table;
}
constexpr std::array<std::uint8_t, 256> kDecode = make_decode_table();

// The two symbols of every 12-bit value, the first in the low byte, which comes first in
// memory on the little-endian machines the program runs on.
static_assert(std::endian::native == std::endian::little);
constexpr std::array<std::uint16_t, 4096> make_pair_table() {
  std::array<std::uint16_t, 4096> table{};
  for (std::size_t v = 0; v < table.size(); ++v)
    table[v] = static_cast<std::uint16_t>(static_cast<unsigned char>(kAlphabet[v >> 6]) |
                                          static_cast<unsigned char>(kAlphabet[v & 63]) << 8);
  return table;
}
constexpr std::array<std::uint16_t, 4096> kPairs = make_pair_table();

std::uint8_t value_of(char c) { return kDecode[static_cast<unsigned char>(c)]; }

Error invalid_symbol(std::size_t offset, char c) {
  return Error{"Invalid symbol " + std::to_string(static_cast<unsigned char>(c)) + ", offset " +
               std::to_string(offset) + "."};
}

#if defined(__x86_64__)
// Twelve bytes at a time into sixteen symbols with byte shuffles, on processors that have them
// (nearly all); answers how many bytes it encoded, a multiple of 3. Each step reads sixteen
// bytes, so the last four to twelve are left to the plain loops.
__attribute__((target("ssse3"))) std::size_t encode_wide(const std::uint8_t* in, std::size_t size,
                                                         char* out) {
  // Every group of three bytes into a 32-bit lane, ordered so that its four 6-bit values can
  // be shifted into the four bytes of the lane.
  const __m128i spread = _mm_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10);
  // What to add to a 6-bit value for its symbol, by range: 0-25 "A", 26-51 "a", 52-61 "0",
  // 62 "+", 63 "/".
  const __m128i offsets = _mm_setr_epi8(71, -4, -4, -4, -4, -4, -4, -4, -4, -4, -4, -19, -16, 65, 0, 0);
  std::size_t i = 0;
  for (; i + 16 <= size; i += 12) {
    const __m128i lanes = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)), spread);
    const __m128i high =
        _mm_mulhi_epu16(_mm_and_si128(lanes, _mm_set1_epi32(0x0fc0fc00)), _mm_set1_epi32(0x04000040));
    const __m128i low =
        _mm_mullo_epi16(_mm_and_si128(lanes, _mm_set1_epi32(0x003f03f0)), _mm_set1_epi32(0x01000010));
    const __m128i values = _mm_or_si128(high, low);
    // The offset's index: 13 for 0-25, 0 for 26-51, 1-12 for 52-63.
    __m128i range = _mm_subs_epu8(values, _mm_set1_epi8(51));
    range = _mm_or_si128(range, _mm_and_si128(_mm_cmpgt_epi8(_mm_set1_epi8(26), values), _mm_set1_epi8(13)));
    const __m128i symbols = _mm_add_epi8(values, _mm_shuffle_epi8(offsets, range));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i / 3 * 4), symbols);
  }
  return i;
}

bool has_wide_steps() {
  static const bool wide = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3") != 0;
  }();
  return wide;
}
#endif

}  // namespace

void encode_to(std::span<const std::uint8_t> bytes, char* out) {
  const std::uint8_t* in = bytes.data();
  const std::size_t size = bytes.size();
  std::size_t i = 0;
#if defined(__x86_64__)
  if (has_wide_steps()) {
    i = encode_wide(in, size, out);
    out += i / 3 * 4;
  }
#endif
  // Six bytes at a time give four pairs of symbols, stored as one word.
  for (; i + 6 <= size; i += 6) {
    std::uint64_t word = 0;
    for (std::size_t k = 0; k < 6; ++k) word = word << 8 | in[i + k];
    word <<= 16;
    const std::uint64_t symbols =
        std::uint64_t{kPairs[(word >> 52) & 4095]} | std::uint64_t{kPairs[(word >> 40) & 4095]} << 16 |
        std::uint64_t{kPairs[(word >> 28) & 4095]} << 32 | std::uint64_t{kPairs[(word >> 16) & 4095]} << 48;
    std::memcpy(out, &symbols, sizeof symbols);
    out += sizeof symbols;
  }
  for (; i + 3 <= size; i += 3) {
    const std::uint32_t n = (std::uint32_t{in[i]} << 16) | (std::uint32_t{in[i + 1]} << 8) | in[i + 2];
    std::memcpy(out, &kPairs[n >> 12], 2);
    std::memcpy(out + 2, &kPairs[n & 4095], 2);
    out += 4;
  }
  const std::size_t rest = size - i;
  if (rest > 0) {
    std::uint32_t n = std::uint32_t{in[i]} << 16;
    if (rest == 2) n |= std::uint32_t{in[i + 1]} << 8;
    out[0] = kAlphabet[(n >> 18) & 63];
    out[1] = kAlphabet[(n >> 12) & 63];
    out[2] = rest == 2 ? kAlphabet[(n >> 6) & 63] : kPad;
    out[3] = kPad;
  }
}

std::string encode(std::span<const std::uint8_t> bytes) {
  std::string out(encoded_size(bytes.size()), '\0');
  encode_to(bytes, out.data());
  return out;
}

// Every quad but the last is decoded plainly (a "=" there is an invalid symbol); the last,
// possibly short, quad carries the padding and trailing-bit rules. A stray byte at the very
// end of a text one longer than whole quads (a line break, typically) is named first.
Outcome<std::vector<std::uint8_t>> decode(std::string_view text) {
  const std::size_t length = text.size();
  const std::size_t rem = length % 4;
  if (rem == 1 && text.back() != kPad && value_of(text.back()) == kInvalid)
    return invalid_symbol(length - 1, text.back());

  std::size_t body = length - rem;
  if (rem == 0) body = body >= 4 ? body - 4 : 0;

  std::vector<std::uint8_t> out;
  out.reserve(length / 4 * 3 + 3);
  for (std::size_t i = 0; i < body; i += 4) {
    std::uint32_t n = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const std::uint8_t v = value_of(text[i + k]);
      if (v == kInvalid) return invalid_symbol(i + k, text[i + k]);
      n = (n << 6) | v;
    }
    out.push_back(static_cast<std::uint8_t>(n >> 16));
    out.push_back(static_cast<std::uint8_t>(n >> 8));
    out.push_back(static_cast<std::uint8_t>(n));
  }

  std::size_t morsels = 0;
  std::size_t padding = 0;
  std::size_t first_padding = 0;
  char last_symbol = 0;
  std::uint32_t n = 0;
  for (std::size_t k = 0; body + k < length; ++k) {
    const char c = text[body + k];
    if (c == kPad) {
      if (k < 2) return invalid_symbol(body + k, c);
      if (padding == 0) first_padding = k;
      ++padding;
      continue;
    }
    if (padding > 0) return invalid_symbol(body + first_padding, kPad);
    const std::uint8_t v = value_of(c);
    if (v == kInvalid) return invalid_symbol(body + k, c);
    last_symbol = c;
    n = (n << 6) | v;
    ++morsels;
  }
  if (length > 0 && morsels < 2) return Error{"Invalid input length: " + std::to_string(body + morsels)};
  if ((padding + morsels) % 4 != 0) return Error{"Invalid padding"};
  if (morsels == 0) return out;

  // The morsels fill 6 bits each; whole bytes are taken from the top, the rest must be zero.
  const std::size_t bits = morsels * 6;
  const std::size_t whole = bits / 8;
  const std::size_t spare = bits - whole * 8;
  if ((n & ((1u << spare) - 1)) != 0) {
    return Error{"Invalid last symbol " + std::to_string(static_cast<unsigned char>(last_symbol)) +
                 ", offset " + std::to_string(body + morsels - 1) + "."};
  }
  n >>= spare;
  for (std::size_t b = whole; b > 0; --b) out.push_back(static_cast<std::uint8_t>(n >> ((b - 1) * 8)));
  return out;
}

bool uses_alphabet_only(std::string_view text) {
  for (const char c : text)
    if (c != kPad && value_of(c) == kInvalid) return false;
  return true;
}

}  // namespace tp::base64
