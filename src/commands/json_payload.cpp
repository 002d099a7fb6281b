#include "src/commands/json_payload.h"

#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

#include "src/core/text.h"

namespace tp {

namespace {

using json = nlohmann::json;

bool is_json_content_type(const std::string* type) {
  return type && starts_with_ignoring_ascii_case(*type, "application/json");
}

// Builds the value with nlohmann's own DOM builder and follows the path of every value, so
// that what the value loses (a repeated member, an integer too wide for 64 bits) is noted
// with its JSON pointer.
class FactRecorder {
public:
  FactRecorder(json& root, JsonTextFacts& facts) : dom_(root, true), facts_(facts) {}

  bool null() {
    skip();
    return dom_.null();
  }
  bool boolean(bool value) {
    skip();
    return dom_.boolean(value);
  }
  bool number_integer(json::number_integer_t value) {
    skip();
    return dom_.number_integer(value);
  }
  bool number_unsigned(json::number_unsigned_t value) {
    skip();
    return dom_.number_unsigned(value);
  }
  bool number_float(json::number_float_t value, const std::string& written) {
    std::string token = advance();
    if (written.find_first_of(".eE") == std::string::npos)
      facts_.oversized_integers.push_back(pointer_to(token));
    return dom_.number_float(value, written);
  }
  bool string(std::string& value) {
    skip();
    return dom_.string(value);
  }
  bool binary(json::binary_t& value) {
    skip();
    return dom_.binary(value);
  }

  bool start_object(std::size_t elements) {
    enter(false);
    return dom_.start_object(elements);
  }
  bool key(std::string& name) {
    Frame& frame = frames_.back();
    if (!frame.keys.insert(name).second) facts_.repeated_members.push_back(pointer_to(name));
    frame.key = name;
    return dom_.key(name);
  }
  bool end_object() {
    leave();
    return dom_.end_object();
  }
  bool start_array(std::size_t elements) {
    enter(true);
    return dom_.start_array(elements);
  }
  bool end_array() {
    leave();
    return dom_.end_array();
  }

  template <typename Exception>
  bool parse_error(std::size_t /*position*/, const std::string& /*last_token*/, const Exception& error) {
    throw error;
  }

private:
  struct Frame {
    bool array = false;
    std::size_t next_index = 0;
    std::string key;
    std::unordered_set<std::string> keys;
  };

  // Passes over a value whose place nothing needs to name.
  void skip() {
    if (!frames_.empty() && frames_.back().array) ++frames_.back().next_index;
  }
  // The token of the value that starts now within its container ("" at the top).
  std::string advance() {
    if (frames_.empty()) return {};
    Frame& frame = frames_.back();
    if (frame.array) return std::to_string(frame.next_index++);
    return frame.key;
  }
  void enter(bool array) {
    if (frames_.size() >= kMaxCallJsonDepth)
      throw std::length_error("nesting deeper than " + std::to_string(kMaxCallJsonDepth) + " levels");
    const bool nested = !frames_.empty();
    std::string token = advance();
    if (nested) path_.push_back(std::move(token));
    frames_.push_back(Frame{array, 0, {}, {}});
  }
  void leave() {
    frames_.pop_back();
    if (!frames_.empty()) path_.pop_back();
  }
  json::json_pointer pointer_to(const std::string& token) const {
    json::json_pointer pointer;
    for (const auto& part : path_) pointer /= part;
    if (!frames_.empty()) pointer /= token;
    return pointer;
  }

  nlohmann::detail::json_sax_dom_parser<json> dom_;
  JsonTextFacts& facts_;
  std::vector<Frame> frames_;
  std::vector<std::string> path_;  // tokens of the containers above the current one
};

}  // namespace

ParsedJson parse_call_json(std::string_view text) {
  ParsedJson parsed;
  FactRecorder recorder(parsed.value, parsed.facts);
  json::sax_parse(text.begin(), text.end(), &recorder);
  return parsed;
}

std::optional<std::string> take_call_body(Call& call, std::size_t limit) {
  std::unique_ptr<BodySource> body = std::move(call.body);
  if (!body) return std::nullopt;
  Outcome<Bytes> bytes = body->read(limit);
  body.reset();
  if (!bytes.ok()) return bytes.error();
  if (!is_json_content_type(call.headers.find("content-type"))) {
    call.payload = std::move(bytes).value();
    return std::nullopt;
  }
  try {
    const Bytes& text = bytes.value();
    ParsedJson parsed =
        parse_call_json(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
    call.payload = std::move(parsed.value);
    call.json_facts = std::move(parsed.facts);
  } catch (const std::exception& e) {
    // The reader's text quotes the last token whole, which may be a string of megabytes.
    return "the arguments of " + call.name + " are not valid JSON: " + short_excerpt(e.what(), 200);
  }
  return std::nullopt;
}

}  // namespace tp
