/*
 * Checks the head text the page sends and turns it into the opening bytes of an autosave file. The
 * text is first trimmed of Unicode white space by decoding one UTF-8 sequence at a time at each
 * end. A SAX pass through HeadCheck then accepts only one outermost object whose own members are
 * not "files" or "manifest" and which nests no deeper than kMaxJsonDepth. The closing "}" is then
 * dropped so the writer can continue with "files".
 */
#include "src/autosave/autosave_head.h"

#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

#include "src/autosave/strict_json.h"
#include "src/i18n/messages.h"

namespace tp::autosave {

namespace {

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// The code point of the UTF-8 sequence text[at, at + length), or nothing when it is broken.
std::optional<char32_t> code_point(std::string_view text, std::size_t at, std::size_t length) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (length == 1) return lead < 0x80 ? std::optional<char32_t>(lead) : std::nullopt;
  // The mask keeps the payload bits of the lead byte: 0x7F >> 2 is 0x1F for 110xxxxx. For "é" (C3
  // A9), C3 & 0x1F gives 0x03, and (0x03 << 6) | 0x29 gives 0xE9.
  char32_t value = lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    const auto c = static_cast<unsigned char>(text[at + k]);
    // A byte that is not 10xxxxxx means the sequence is cut short, so it counts as broken.
    if ((c & 0xC0) != 0x80) return std::nullopt;
    value = (value << 6) | (c & 0x3F);
  }
  return value;
}

// Returns 0 for a continuation byte or a byte from 0xF8 up, which makes trimming stop there.
std::size_t sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 0;
}

// Validates the head while it is read: the outermost value must be an object and none of
// its own members may be named "files" or "manifest".
class HeadCheck : public nlohmann::json_sax<nlohmann::json> {
public:
  bool null() override { return scalar(); }
  bool boolean(bool) override { return scalar(); }
  bool number_integer(number_integer_t) override { return scalar(); }
  bool number_unsigned(number_unsigned_t) override { return scalar(); }
  bool number_float(number_float_t, const string_t&) override { return scalar(); }
  bool string(string_t&) override { return scalar(); }
  bool binary(binary_t&) override { return scalar(); }
  bool start_object(std::size_t) override { return open(true); }
  bool start_array(std::size_t) override { return open(false); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }
  bool key(string_t& name) override {
    // Only members of the outermost object (depth 1) are counted and checked; keys of nested
    // objects pass.
    if (depth_ != 1) return true;
    ++members;
    if (name == "files" || name == "manifest") not_a_head = true;
    // Returning false makes sax_parse stop and answer false.
    return !not_a_head;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override {
    fault = describe_parse_error(error);
    return false;
  }

  bool not_a_head = false;
  std::string fault;
  std::size_t members = 0;

private:
  bool scalar() {
    // A scalar at depth 0 means the whole text is a bare value, not an object.
    if (depth_ == 0) not_a_head = true;
    return !not_a_head;
  }
  bool open(bool object) {
    if (depth_ == 0 && !object) not_a_head = true;
    // The depth is raised before the test, so the open that takes it past kMaxJsonDepth is the one
    // refused.
    if (++depth_ > kMaxJsonDepth) fault = "nesting deeper than " + std::to_string(kMaxJsonDepth) + " levels";
    return !not_a_head && fault.empty();
  }
  bool close() {
    --depth_;
    return true;
  }
  std::size_t depth_ = 0;
};

}  // namespace

std::string_view trim_white_space(std::string_view text) {
  while (!text.empty()) {
    const std::size_t length = sequence_length(static_cast<unsigned char>(text.front()));
    if (length == 0 || length > text.size()) break;
    const auto c = code_point(text, 0, length);
    if (!c || !is_white_space(*c)) break;
    text.remove_prefix(length);
  }
  // The back end is found by stepping left over at most three continuation bytes to the lead byte.
  // For a trailing U+3000 (E3 80 80), start moves back two places, length is 3, and the lead
  // announces 3. If the announced length differs, the tail is broken and trimming stops.
  while (!text.empty()) {
    std::size_t start = text.size() - 1;
    while (start > 0 && text.size() - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
      --start;
    const std::size_t length = text.size() - start;
    if (sequence_length(static_cast<unsigned char>(text[start])) != length) break;
    const auto c = code_point(text, start, length);
    if (!c || !is_white_space(*c)) break;
    text.remove_suffix(length);
  }
  return text;
}

Outcome<HeadPrefix> check_autosave_head(std::string_view head) {
  const std::string_view trimmed = trim_white_space(head);
  auto invalid = [](std::string_view what) { return Error{i18n::text("autosave.invalid_data", {what})}; };
  // U+FEFF is not White_Space, so trimming leaves a byte-order mark in front, and it has to be
  // refused here.
  if (starts_with_bom(trimmed)) return invalid("a byte-order mark is not allowed at line 1 column 1");

  HeadCheck check;
  const bool parsed = nlohmann::json::sax_parse(trimmed.data(), trimmed.data() + trimmed.size(), &check);
  // Tested before `parsed`: when HeadCheck refuses, the parse also fails but `fault` is empty, so
  // the message names "head" instead.
  if (check.not_a_head) return invalid("head");
  if (!parsed) return invalid(check.fault);
  // A successful parse leaves the trimmed text ending in the object's "}". `{"a":1}` gives
  // `{"a":1` with members, and `{}` gives `{` without.
  return HeadPrefix{std::string(trimmed.substr(0, trimmed.size() - 1)), check.members > 0};
}

}  // namespace tp::autosave
