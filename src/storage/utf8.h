#pragma once
// UTF-8 checks for text that comes from the system as bytes (paths, command lines).

#include <string>
#include <string_view>

namespace tp::storage {

// True when `bytes` is well-formed UTF-8 (no overlong forms, no surrogates, at most U+10FFFF).
bool is_utf8(std::string_view bytes);

// `bytes` with every ill-formed sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// How much of a quoted text a fault message shows: enough to recognise it, never megabytes.
inline constexpr std::size_t kExcerptChars = 80;

// `text` as a fault message may quote it: at most `max_chars` characters (code points of its
// lossy UTF-8 reading), followed by "…" when something was cut.
std::string short_excerpt(std::string_view text, std::size_t max_chars = kExcerptChars);

}  // namespace tp::storage
