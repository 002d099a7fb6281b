/*
 * Turns the raw bytes of a registry string value into UTF-8: decode_utf16le reads code units and
 * pairs surrogates into code points, registry_text drops trailing NULs and, for a multi-string,
 * turns the inner NULs into line feeds, and append_utf8 encodes each code point. Any other value
 * type gives no text.
 */
#include "src/i18n/registry_text.h"

#include "src/platform/registry.h"

namespace tp::i18n {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

void append_utf8(std::string& out, char32_t c) {
  // One to four bytes chosen by range; U+FFFD, below 0x10000, takes three bytes and gives EF BF
  // BD.
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// The code points of UTF-16LE bytes, with U+FFFD for every unit that forms no character.
std::u32string decode_utf16le(std::span<const std::uint8_t> data) {
  std::u32string out;
  const std::size_t units = data.size() / 2;
  auto unit = [&](std::size_t i) { return static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8)); };
  for (std::size_t i = 0; i < units; ++i) {
    const char16_t u = unit(i);
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units && unit(i + 1) >= 0xDC00 && unit(i + 1) <= 0xDFFF) {
      // Example: 0xD83D followed by 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      out.push_back(0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (unit(i + 1) - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      out.push_back(kReplacement);
    } else {
      out.push_back(u);
    }
  }
  // The replacement for an odd byte is appended after the units, so it is never stripped as a
  // trailing NUL and keeps any NUL before it inside the text.
  if (data.size() % 2 != 0) out.push_back(kReplacement);
  return out;
}

}  // namespace

std::optional<std::string> registry_text(std::uint32_t type, std::span<const std::uint8_t> data) {
  if (type != platform::kRegSz && type != platform::kRegExpandSz && type != platform::kRegMultiSz)
    return std::nullopt;
  std::u32string chars = decode_utf16le(data);
  while (!chars.empty() && chars.back() == U'\0') chars.pop_back();
  std::string out;
  out.reserve(chars.size());
  // NULs are stripped before this, so "ja\0en\0\0" becomes "ja\0en" and then "ja\nen"; in the
  // other string types inner NULs are kept.
  for (char32_t c : chars) append_utf8(out, (type == platform::kRegMultiSz && c == U'\0') ? U'\n' : c);
  return out;
}

}  // namespace tp::i18n
