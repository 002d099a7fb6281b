#pragma once
// What the autosave head check and the autosave file reader share about reading JSON
// strictly: the nesting limit, the refused byte-order mark, and the wording of faults.

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tp::autosave {

// Values may nest this many levels deep, the outermost object or array being level 1.
inline constexpr std::size_t kMaxJsonDepth = 128;

// True when `bytes` begins with the UTF-8 byte-order mark. The JSON library would skip it
// silently, but an autosave file must not carry one.
bool starts_with_bom(std::string_view bytes);

// The JSON library's description of a syntax fault without its internal error number
// ("parse error at line 1, column 5: syntax error while parsing value - ...").
std::string describe_parse_error(const nlohmann::detail::exception& error);

// `fault` followed by " at line <line> column <column>".
std::string at_position(std::string_view fault, std::size_t line, std::size_t column);

// The name of a JSON type for "invalid type" faults ("a string", "null", ...).
std::string_view json_type_name(nlohmann::json::value_t type);

}  // namespace tp::autosave
