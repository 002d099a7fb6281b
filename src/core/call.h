#pragma once
// One command call from a page, as the platform layer hands it to the dispatcher.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "src/core/outcome.h"

namespace tp {

class App;

using Bytes = std::vector<std::uint8_t>;

// Request headers of a call: names compare without regard to ASCII case, the first value
// of a repeated name counts. Values are the raw header bytes as the page sent them.
class Headers {
public:
  Headers() = default;
  explicit Headers(std::vector<std::pair<std::string, std::string>> entries) : entries_(std::move(entries)) {}

  // The first value stored under `name`, or nullptr.
  const std::string* find(std::string_view name) const;
  void add(std::string name, std::string value) { entries_.emplace_back(std::move(name), std::move(value)); }
  const std::vector<std::pair<std::string, std::string>>& entries() const { return entries_; }

private:
  std::vector<std::pair<std::string, std::string>> entries_;
};

// The payload of a call: a JSON value (normally the argument object) or raw bytes. A JSON
// payload comes from `parse_call_json` (commands/json_payload.h), so that integers stay integers and
// "3.0" or "1e3" stay floating point.
using Payload = std::variant<nlohmann::json, Bytes>;

// The raw-body check: the payload's bytes, or "expected raw bytes" for a JSON payload (the
// same text in every UI language).
inline Outcome<Bytes> take_raw_bytes(Payload&& payload) {
  if (Bytes* bytes = std::get_if<Bytes>(&payload)) return std::move(*bytes);
  return Error{"expected raw bytes"};
}

// What the JSON text said that the parsed value cannot show; filled by `parse_call_json`.
struct JsonTextFacts {
  // Members written more than once in one object (the value holds the last one).
  std::vector<nlohmann::json::json_pointer> repeated_members;
  // Integers written without fraction or exponent that exceed 64 bits (held as floats).
  std::vector<nlohmann::json::json_pointer> oversized_integers;
};

// Answers one call. Exactly one of the three is called, once; the platform's responder
// posts the answer back to the page's main loop, so these may be called from any thread.
class Responder {
public:
  virtual ~Responder() = default;
  virtual void resolve_json(std::string json_text) = 0;
  virtual void resolve_bytes(Bytes bytes) = 0;
  virtual void reject(std::string message) = 0;
};

// The body of a call as it arrived, not read yet: the platform hands it over unread, and the
// command layer reads it where the command runs (inside the task of an asynchronous command),
// so that a large body never holds the main thread.
class BodySource {
public:
  virtual ~BodySource() = default;
  // The whole body; an error text when it cannot be read or is longer than `limit` bytes.
  virtual Outcome<Bytes> read(std::size_t limit) = 0;
};

// The whole call; the dispatcher (or the task it becomes) owns it until it has answered.
struct Call {
  std::string name;
  Payload payload;
  Headers headers;
  std::string window_label;  // label of the calling window ("main", "hub", ...)
  App* app = nullptr;        // the application handle; outlives every call
  std::unique_ptr<Responder> responder;
  JsonTextFacts json_facts;  // of a JSON payload; empty for raw bytes
  // The body still to be read into `payload` (see `take_call_body`); null once it was.
  std::unique_ptr<BodySource> body;
};

}  // namespace tp
