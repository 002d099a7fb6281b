#pragma once
// UTF-8 checks for text that comes from the system as bytes (paths, command lines).

#include <string>
#include <string_view>

namespace tp::storage {

// True when `bytes` is well-formed UTF-8 (no overlong forms, no surrogates, at most U+10FFFF).
bool is_utf8(std::string_view bytes);

// `bytes` with every ill-formed sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

}  // namespace tp::storage
