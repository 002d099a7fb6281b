#pragma once
// The byte-transfer commands: their percent-encoded path headers and the check that the
// payload really is raw bytes. Both texts are the same in every UI language.

#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "src/commands/call.h"
#include "src/commands/outcome.h"

namespace tp {

// The decoded value of header `name` (asked for in lower case; found in any letter case,
// first of repeated names). "missing header: <name>" when it is absent or holds a byte
// other than TAB and 32-126; "bad header: <name>" for a broken "%" escape, bytes that are
// not UTF-8, or a decoded U+0000 (no path may hold one).
Outcome<std::string> read_ipc_header(const Headers& headers, std::string_view name);

// The raw-body check: the payload's bytes, or "expected raw bytes" for a JSON payload.
inline Outcome<Bytes> take_raw_bytes(Payload&& payload) {
  if (Bytes* bytes = std::get_if<Bytes>(&payload)) return std::move(*bytes);
  return Error{"expected raw bytes"};
}

}  // namespace tp
