#pragma once
// The byte-transfer commands' percent-encoded path headers. The error texts are the same in
// every UI language.

#include <string>
#include <string_view>

#include "src/core/call.h"
#include "src/core/outcome.h"

namespace tp {

// The decoded value of header `name` (asked for in lower case; found in any letter case,
// first of repeated names). "missing header: <name>" when it is absent or holds a byte
// other than TAB and 32-126; "bad header: <name>" for a broken "%" escape, bytes that are
// not UTF-8, or a decoded U+0000 (no path may hold one).
Outcome<std::string> read_ipc_header(const Headers& headers, std::string_view name);

}  // namespace tp
