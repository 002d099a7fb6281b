#include "src/autosave/strict_json.h"

#include "src/core/text.h"

namespace tp::autosave {

bool starts_with_bom(std::string_view bytes) { return bytes.substr(0, 3) == "\xEF\xBB\xBF"; }

std::string describe_parse_error(const nlohmann::detail::exception& error) {
  std::string text = error.what();
  // The library prefixes "[json.exception.parse_error.101] "; the reader of the message
  // needs the fault and its place only.
  if (!text.empty() && text.front() == '[') {
    const std::size_t end = text.find("] ");
    if (end != std::string::npos) text.erase(0, end + 2);
  }
  // The library quotes the token it read last whole: in a file cut off inside its Base64 text
  // that is megabytes. A short excerpt names the place well enough.
  constexpr std::string_view kLastRead = "; last read: '";
  if (const std::size_t at = text.find(kLastRead); at != std::string::npos && text.ends_with('\'')) {
    const std::size_t start = at + kLastRead.size();
    const std::string token = text.substr(start, text.size() - 1 - start);
    text = text.substr(0, start) + short_excerpt(token) + "'";
  }
  // The quoted bytes may cut a character in two or be no UTF-8 at all; the message must
  // stay text.
  return utf8_lossy(text);
}

std::string at_position(std::string_view fault, std::size_t line, std::size_t column) {
  return std::string(fault) + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

std::string_view json_type_name(nlohmann::json::value_t type) {
  using value_t = nlohmann::json::value_t;
  switch (type) {
  case value_t::null:
    return "null";
  case value_t::boolean:
    return "a boolean";
  case value_t::string:
    return "a string";
  case value_t::object:
    return "an object";
  case value_t::array:
    return "an array";
  case value_t::binary:
    return "binary data";
  case value_t::discarded:
    return "nothing";
  default:
    return "a number";
  }
}

}  // namespace tp::autosave
