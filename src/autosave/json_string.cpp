/*
 * Appends text as a quoted JSON string. Only the quote, the backslash and bytes below 0x20 are
 * escaped. Bytes from 0x80 up are copied unchanged, so UTF-8 text passes through as it is. Runs of
 * plain bytes are copied in one append each.
 */
#include "src/autosave/json_string.h"

namespace tp::autosave {

void append_json_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  // Reserves the least room needed, the text and two quotes; escapes may still grow the string.
  out.reserve(out.size() + text.size() + 2);
  out.push_back('"');
  std::size_t plain_from = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text.substr(plain_from, i - plain_from));
    plain_from = i + 1;
    switch (c) {
    case '"':
      out += "\\\"";
      break;
    case '\\':
      out += "\\\\";
      break;
    case '\b':
      out += "\\b";
      break;
    case '\t':
      out += "\\t";
      break;
    case '\n':
      out += "\\n";
      break;
    case '\f':
      out += "\\f";
      break;
    case '\r':
      out += "\\r";
      break;
    default:
      out += "\\u00";
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  out.append(text.substr(plain_from));
  out.push_back('"');
}

}  // namespace tp::autosave
