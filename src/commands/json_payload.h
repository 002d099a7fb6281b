#pragma once
// Parsing the JSON text of a call into the payload value and the facts strict argument
// decoding needs beyond it.

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "src/core/call.h"

namespace tp {

// A call's JSON text, parsed.
struct ParsedJson {
  nlohmann::json value;
  JsonTextFacts facts;
};

// The deepest nesting of arrays and objects a call's JSON may have: every later step that
// walks the value (answers, events, their serialization) recurses, and the stack is finite.
inline constexpr std::size_t kMaxCallJsonDepth = 128;

// Parses `text` strictly (no comments, nothing after the value, at most kMaxCallJsonDepth
// levels). Integers written without fraction or exponent stay integers; "3.0" and "1e3"
// become floats. A member written twice keeps its last value and is noted in `facts`.
// Throws nlohmann::json::exception (parse_error, or out_of_range for a float beyond double)
// on a malformed text, like nlohmann::json::parse, and std::length_error on deeper nesting.
ParsedJson parse_call_json(std::string_view text);

// Reads the body still attached to `call` (none: nothing to do), at most `limit` bytes, into
// its payload: a body sent as "application/json" is parsed by parse_call_json with its facts,
// any other is kept as raw bytes. On failure the payload stays empty and the text to reject
// the call with is answered.
std::optional<std::string> take_call_body(Call& call, std::size_t limit);

}  // namespace tp
