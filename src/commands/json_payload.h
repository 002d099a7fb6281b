#pragma once
// Parsing the JSON text of a call into the payload value and the facts strict argument
// decoding needs beyond it.

#include <string_view>

#include <nlohmann/json.hpp>

#include "src/commands/call.h"

namespace tp {

// A call's JSON text, parsed.
struct ParsedJson {
  nlohmann::json value;
  JsonTextFacts facts;
};

// Parses `text` strictly (no comments, nothing after the value). Integers written without
// fraction or exponent stay integers; "3.0" and "1e3" become floats. A member written twice
// keeps its last value and is noted in `facts`. Throws nlohmann::json::parse_error (or
// out_of_range for a float beyond double) on a malformed text, like nlohmann::json::parse.
ParsedJson parse_call_json(std::string_view text);

}  // namespace tp
