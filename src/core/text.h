#pragma once
// Text as the system and the page hand it over: bytes that may or may not be UTF-8, names
// compared in ASCII letter case, percent-encoded values.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tp {

// True when `bytes` is well-formed UTF-8 (no overlong forms, no surrogates, at most U+10FFFF).
bool is_utf8(std::string_view bytes);

// `bytes` with every ill-formed sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// How much of a quoted text a fault message shows: enough to recognise it, never megabytes.
inline constexpr std::size_t kExcerptChars = 80;

// `text` as a fault message may quote it: at most `max_chars` characters (code points of its
// lossy UTF-8 reading), followed by "…" when something was cut.
std::string short_excerpt(std::string_view text, std::size_t max_chars = kExcerptChars);

// "A" to "Z" as "a" to "z"; every other byte (UTF-8 ones too) unchanged.
constexpr char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
std::string ascii_lower(std::string_view text);

// True when `a` and `b` differ at most in the letter case of ASCII letters.
bool equal_ignoring_ascii_case(std::string_view a, std::string_view b);

// True when `text` starts (ends) with `affix` but for the letter case of ASCII letters.
bool starts_with_ignoring_ascii_case(std::string_view text, std::string_view affix);
bool ends_with_ignoring_ascii_case(std::string_view text, std::string_view affix);

// The value of one hexadecimal digit in either case, or -1.
constexpr int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// `text` with every "%XX" replaced by its byte; none for a "%" not followed by two
// hexadecimal digits. Nothing else is checked (the bytes need not be UTF-8).
std::optional<std::string> percent_decode(std::string_view text);

}  // namespace tp
