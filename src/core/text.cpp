/*
 * Checks, repairs and shortens possibly broken UTF-8, folds ASCII letter case and decodes percent
 * escapes; UTF-8 checking, lossy reading and excerpts rest on one step that gives the length of
 * the well-formed sequence at a position, or 0.
 */
#include "src/core/text.h"

#include <cstdint>

namespace tp {

namespace {

// Length of the well-formed sequence at `pos`, or 0 when the bytes there are ill-formed.
std::size_t sequence_length(std::string_view s, std::size_t pos) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
  const std::uint8_t b0 = byte(pos);
  if (b0 < 0x80) return 1;
  std::size_t len = 0;
  // Second-byte bounds: E0 needs A0 and up and F0 needs 90 and up (no overlong forms); ED stops at
  // 9F (no surrogates) and F4 at 8F (nothing past U+10FFFF).
  std::uint8_t lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    // C0, C1, F5 to FF and lone continuation bytes end up here.
    return 0;
  }
  // A sequence cut off by the end of the text is ill-formed, for example "\xE6\x97" holds 2 of its
  // 3 bytes.
  if (pos + len > s.size()) return 0;
  if (byte(pos + 1) < lo || byte(pos + 1) > hi) return 0;
  for (std::size_t i = 2; i < len; ++i)
    if (byte(pos + i) < 0x80 || byte(pos + i) > 0xBF) return 0;
  return len;
}

}  // namespace

bool is_utf8(std::string_view bytes) {
  for (std::size_t pos = 0; pos < bytes.size();) {
    const std::size_t len = sequence_length(bytes, pos);
    if (len == 0) return false;
    pos += len;
  }
  return true;
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t pos = 0; pos < bytes.size();) {
    const std::size_t len = sequence_length(bytes, pos);
    if (len == 0) {
      out += "\xEF\xBF\xBD";
      // One replacement per unusable byte, then the scan resumes at the next byte, so "\xE6\x97"
      // becomes two replacements.
      ++pos;
    } else {
      out.append(bytes.substr(pos, len));
      pos += len;
    }
  }
  return out;
}

std::string short_excerpt(std::string_view text, std::size_t max_chars) {
  std::size_t end = 0;
  // Each step counts one code point as one byte plus the continuation bytes after it, so a cut
  // never splits a sequence.
  for (std::size_t chars = 0; end < text.size() && chars < max_chars; ++chars) {
    ++end;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
  }
  // When nothing was cut, no ellipsis is added.
  if (end >= text.size()) return utf8_lossy(text);
  return utf8_lossy(text.substr(0, end)) + "…";
}

std::string ascii_lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = ascii_lower(c);
  return lower;
}

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}

bool starts_with_ignoring_ascii_case(std::string_view text, std::string_view affix) {
  return text.size() >= affix.size() && equal_ignoring_ascii_case(text.substr(0, affix.size()), affix);
}

bool ends_with_ignoring_ascii_case(std::string_view text, std::string_view affix) {
  return text.size() >= affix.size() &&
         equal_ignoring_ascii_case(text.substr(text.size() - affix.size()), affix);
}

std::optional<std::string> percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    // Fewer than two characters follow the "%": for "%4", i + 2 = 2 is not below the size 2.
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = hex_digit(text[i + 1]);
    const int low = hex_digit(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return out;
}

}  // namespace tp
