#pragma once
// Text written into a script for After Effects as a double-quoted string literal.

#include <string>
#include <string_view>

namespace tp::ae {

// `text` (UTF-8) as a double-quoted JavaScript string literal: the quote and the backslash
// escaped, control characters and the two line separators U+2028 and U+2029 as \uXXXX (the
// usual short forms for LF, CR and tab), everything else as it is. The result is also a
// valid JSON string, so any JSON reader can read it back.
std::string js_string_literal(std::string_view text);

}  // namespace tp::ae
