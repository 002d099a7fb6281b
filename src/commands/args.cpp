/*
 * Reads a command's arguments by key out of a Call's JSON payload, turning each into a typed value
 * or throwing a Rejection through fail. Every reader goes through member, which picks the scoped
 * object or the payload, refuses a byte payload and looks the key up in the duplicate list kept in
 * call_.json_facts. A nested object gets a child ArgReader that shares the Call and extends base_
 * (a JSON pointer into the payload) and prefix_ (the name errors use). That keeps duplicate
 * checks, oversized checks and error texts correct at any depth.
 */
#include "src/commands/args.h"

#include <algorithm>
#include <limits>

#include "src/commands/reply.h"

namespace tp {

namespace {

using json = nlohmann::json;

// The bounds written here are the numeric_limits maxima that u64 and u32 pass to unsigned_value.
constexpr std::string_view expect_u64 = "u64 (an integer from 0 to 18446744073709551615)";
constexpr std::string_view expect_u32 = "u32 (an integer from 0 to 4294967295)";

// How a value shows in an error: its kind, and the value itself where it is short.
std::string describe(const json& value) {
  // Numbers and booleans show their value, but strings, arrays and objects show only their kind,
  // so a long value never lands in an error text.
  switch (value.type()) {
  case json::value_t::null:
    return "null";
  case json::value_t::boolean:
    return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
  case json::value_t::number_integer:
  case json::value_t::number_unsigned:
    return "integer `" + value.dump() + "`";
  case json::value_t::number_float:
    return "floating point `" + value.dump() + "`";
  case json::value_t::string:
    return "a string";
  case json::value_t::array:
    return "an array";
  case json::value_t::object:
    return "an object";
  default:
    return "a value of another kind";
  }
}

// For example, true read as a string gives "invalid type: boolean `true`, expected a string".
std::string invalid_type(const json& value, std::string_view expected) {
  return "invalid type: " + describe(value) + ", expected " + std::string(expected);
}

}  // namespace

// For example, command "open", key "dir" and reason "missing required key dir" give "invalid args
// `dir` for command `open`: missing required key dir".
std::string argument_error(std::string_view command, std::string_view key, std::string_view reason) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
         "`: " + std::string(reason);
}

ArgReader::ArgReader(const Call& call) : call_(call) {}

// Used only by object(); scope points at a value inside the call's payload, so the child must not
// outlive the Call.
ArgReader::ArgReader(const Call& call, const json* scope, json::json_pointer base, std::string prefix)
    : call_(call), scope_(scope), base_(std::move(base)), prefix_(std::move(prefix)) {}

// The prefix is joined to the key, so key "x" read through object("options") is reported as
// "options.x".
void ArgReader::fail(std::string_view key, std::string_view reason) const {
  throw Rejection(argument_error(call_.name, prefix_ + std::string(key), reason));
}

// A payload that is not an object makes every key count as missing: required then reports the
// missing key and the optional readers give nullopt.
const json* ArgReader::member(std::string_view key) const {
  const json* body = scope_ != nullptr ? scope_ : std::get_if<json>(&call_.payload);
  if (body == nullptr) fail(key, "a byte body was sent where a JSON value was expected");
  if (!body->is_object()) return nullptr;
  auto found = body->find(std::string(key));
  if (found == body->end()) return nullptr;
  // Only keys that were found are checked, against the pointer base_/key, which is the form the
  // repeated_members entries are compared in.
  if (is_repeated(base_ / std::string(key))) fail(key, "duplicate field `" + std::string(key) + "`");
  return &*found;
}

const json& ArgReader::required(std::string_view key) const {
  const json* value = member(key);
  if (value == nullptr) fail(key, "missing required key " + std::string(key));
  return *value;
}

// Exact pointer equality by linear search, so "/a/b" never matches "/a/bc".
bool ArgReader::is_repeated(const json::json_pointer& pointer) const {
  const auto& repeated = call_.json_facts.repeated_members;
  return std::find(repeated.begin(), repeated.end(), pointer) != repeated.end();
}

bool ArgReader::is_oversized(std::string_view key) const {
  const auto& oversized = call_.json_facts.oversized_integers;
  return std::find(oversized.begin(), oversized.end(), base_ / std::string(key)) != oversized.end();
}

// A non-negative integer arrives as number_unsigned and is checked against max, so 4294967296 read
// as u32 is out of range. A signed integer can only be negative or "-0". -5 fails as "out of
// range: integer `-5`", and -0 gives 0.
std::uint64_t ArgReader::unsigned_value(std::string_view key, const json& value, std::uint64_t max,
                                        std::string_view expected) const {
  const std::string out_of_range = "out of range: " + describe(value) + ", expected " + std::string(expected);
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number > max) fail(key, out_of_range);
    return number;
  }
  if (value.is_number_integer()) {  // signed: only "-0" is in range
    if (value.get<std::int64_t>() < 0) fail(key, out_of_range);
    return 0;
  }
  // An integer too large for 64 bits is parsed as a float. The oversized list tells it apart from
  // a literal like 1.5, which gets an invalid-type error instead. fail never returns, so no value
  // follows.
  if (value.is_number_float() && is_oversized(key))
    fail(key,
         "out of range: integer `" + value.dump() + "` exceeds 64 bits, expected " + std::string(expected));
  fail(key, invalid_type(value, expected));
}

// `where` places the fault inside the key, such as "element 2: ". Plain texts pass unchecked.
void ArgReader::check_text(std::string_view key, const std::string& text, TextUse use,
                           std::string_view where) const {
  if (use == TextUse::path && text.find('\0') != std::string::npos)
    fail(key, std::string(where) + "the path contains a NUL character (U+0000)");
}

std::string ArgReader::text(std::string_view key, TextUse use) {
  const json& value = required(key);
  if (!value.is_string()) fail(key, invalid_type(value, "a string"));
  std::string text = value.get<std::string>();
  check_text(key, text, use, "");
  return text;
}

std::uint64_t ArgReader::u64(std::string_view key) {
  return unsigned_value(key, required(key), std::numeric_limits<std::uint64_t>::max(), expect_u64);
}

// The cast keeps every bit, since unsigned_value already refused anything above the u32 maximum.
std::uint32_t ArgReader::u32(std::string_view key) {
  return static_cast<std::uint32_t>(
      unsigned_value(key, required(key), std::numeric_limits<std::uint32_t>::max(), expect_u32));
}

bool ArgReader::boolean(std::string_view key) {
  const json& value = required(key);
  if (!value.is_boolean()) fail(key, invalid_type(value, "a boolean"));
  return value.get<bool>();
}

// Null counts as absent, but any other wrong type still fails rather than being ignored.
std::optional<std::string> ArgReader::optional_text(std::string_view key, TextUse use) {
  const json* value = member(key);
  if (value == nullptr || value->is_null()) return std::nullopt;
  if (!value->is_string()) fail(key, invalid_type(*value, "a string or null"));
  std::string text = value->get<std::string>();
  check_text(key, text, use, "");
  return text;
}

std::optional<std::uint32_t> ArgReader::optional_u32(std::string_view key) {
  const json* value = member(key);
  if (value == nullptr || value->is_null()) return std::nullopt;
  return static_cast<std::uint32_t>(unsigned_value(key, *value, std::numeric_limits<std::uint32_t>::max(),
                                                   "u32 (an integer from 0 to 4294967295) or null"));
}

// Errors name the element. ["a", 3] gives "element 1: invalid type: integer `3`, expected a
// string", and the first bad element ends the call.
std::vector<std::string> ArgReader::texts(std::string_view key, TextUse use) {
  const json& value = required(key);
  if (!value.is_array()) fail(key, invalid_type(value, "an array of strings"));
  std::vector<std::string> texts;
  texts.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    const std::string at = "element " + std::to_string(i) + ": ";
    if (!value[i].is_string()) fail(key, at + invalid_type(value[i], "a string"));
    texts.push_back(value[i].get<std::string>());
    check_text(key, texts.back(), use, at);
  }
  return texts;
}

std::optional<bool> ArgReader::optional_boolean(std::string_view key) {
  const json* value = member(key);
  if (value == nullptr || value->is_null()) return std::nullopt;
  if (!value->is_boolean()) fail(key, invalid_type(*value, "a boolean or null"));
  return value->get<bool>();
}

std::optional<std::uint64_t> ArgReader::optional_u64(std::string_view key) {
  const json* value = member(key);
  if (value == nullptr || value->is_null()) return std::nullopt;
  return unsigned_value(key, *value, std::numeric_limits<std::uint64_t>::max(),
                        std::string(expect_u64) + " or null");
}

std::optional<double> ArgReader::optional_number(std::string_view key) {
  const json* value = member(key);
  if (value == nullptr || value->is_null()) return std::nullopt;
  if (!value->is_number()) fail(key, invalid_type(*value, "a number or null"));
  return value->get<double>();
}

// Delegates to texts, which looks the key up again through required and so applies the same
// duplicate check and element errors.
std::optional<std::vector<std::string>> ArgReader::optional_texts(std::string_view key, TextUse use) {
  const json* value = member(key);
  if (value == nullptr || value->is_null()) return std::nullopt;
  return texts(key, use);
}

// An absent key and an explicit null both come back as null; the caller cannot tell them apart.
json ArgReader::any(std::string_view key) {
  const json* value = member(key);
  return value == nullptr ? json(nullptr) : *value;
}

// The child's base_ and prefix_ extend this reader's, so a duplicate inside "options" is found at
// pointer /options/key.
std::optional<ArgReader> ArgReader::object(std::string_view key) {
  const json* value = member(key);
  if (value == nullptr || value->is_null()) return std::nullopt;
  if (!value->is_object()) fail(key, invalid_type(*value, "an object or null"));
  return ArgReader(call_, value, base_ / std::string(key), prefix_ + std::string(key) + ".");
}

std::vector<FileEntry> ArgReader::file_entries(std::string_view key) {
  const json& value = required(key);
  if (!value.is_array()) fail(key, invalid_type(value, "an array of FileEntry"));
  std::vector<FileEntry> entries;
  entries.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) entries.push_back(file_entry(key, value[i], i));
  return entries;
}

// The object form checks duplicates before missing fields, so a doubled relPath is reported as a
// duplicate. Fields other than relPath and base64 are never looked at. The array form must hold
// exactly two strings in the order relPath, base64. Either way relPath alone is checked as a path;
// base64 is kept as text unchanged.
FileEntry ArgReader::file_entry(std::string_view key, const json& element, std::size_t index) const {
  const std::string at = "element " + std::to_string(index) + ": ";
  FileEntry entry;
  if (element.is_object()) {
    const json::json_pointer here = base_ / std::string(key) / index;
    for (const char* field : {"relPath", "base64"})
      if (is_repeated(here / field)) fail(key, at + "duplicate field `" + field + "`");
    for (const char* field : {"relPath", "base64"})
      if (!element.contains(field)) fail(key, at + "missing field `" + field + "`");
    const json& rel_path = element.at("relPath");
    const json& base64 = element.at("base64");
    if (!rel_path.is_string()) fail(key, at + "relPath: " + invalid_type(rel_path, "a string"));
    if (!base64.is_string()) fail(key, at + "base64: " + invalid_type(base64, "a string"));
    entry = FileEntry{rel_path.get<std::string>(), base64.get<std::string>()};
  } else if (element.is_array()) {
    if (element.size() != 2)
      fail(key, at + "invalid length " + std::to_string(element.size()) +
                    ", expected struct FileEntry with 2 elements");
    for (std::size_t i = 0; i < 2; ++i)
      if (!element[i].is_string()) fail(key, at + invalid_type(element[i], "a string"));
    entry = FileEntry{element[0].get<std::string>(), element[1].get<std::string>()};
  } else {
    fail(key, at + invalid_type(element, "struct FileEntry"));
  }
  check_text(key, entry.rel_path, TextUse::path, at + "relPath: ");
  return entry;
}

}  // namespace tp
