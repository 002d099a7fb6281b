/*
 * Checks that a header's raw value holds only TAB and printable ASCII, then percent-decodes it and
 * refuses a result that is not UTF-8 or that holds a NUL byte.
 */
#include "src/commands/raw_body.h"

#include "src/core/text.h"

namespace tp {

Outcome<std::string> read_ipc_header(const Headers& headers, std::string_view name) {
  const std::string* raw = headers.find(name);
  if (raw == nullptr) return Error{"missing header: " + std::string(name)};
  for (char c : *raw) {
    const auto byte = static_cast<unsigned char>(c);
    // A control byte or any byte above 126 counts as missing, not bad.
    if (byte != '\t' && (byte < 0x20 || byte > 0x7E)) return Error{"missing header: " + std::string(name)};
  }
  std::optional<std::string> decoded = percent_decode(*raw);
  if (!decoded || !is_utf8(*decoded) || decoded->find('\0') != std::string::npos)
    return Error{"bad header: " + std::string(name)};
  return std::move(*decoded);
}

}  // namespace tp
