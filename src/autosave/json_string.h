#pragma once
// The JSON string form used inside autosave files: only what JSON requires is escaped, so
// "/", U+007F and every character beyond ASCII stay as their UTF-8 bytes.

#include <string>
#include <string_view>

namespace tp::autosave {

// Appends `text` to `out` as a JSON string, quotation marks included: the quotation mark
// and the backslash get a backslash, the five short control escapes are used, and every
// other character below U+0020 becomes "\u00" and two lower-case hex digits.
void append_json_string(std::string& out, std::string_view text);

}  // namespace tp::autosave
