#pragma once
// Reading a command's arguments by key from its JSON payload. Every failure throws a
// Rejection whose text names the key and the command and gives the reason; the first
// failing key ends the call, so keys are read one statement at a time, in order.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "src/core/call.h"
#include "src/core/records.h"

namespace tp {

// What a text argument is used for. A path is handed to the file system, where U+0000
// would cut it short, so a path holding one is refused; other texts keep every character.
enum class TextUse { plain, path };

// The argument reader of one call. A member written twice is an argument error wherever it is
// read: an ambiguous argument must not decide what is written.
class ArgReader {
public:
  explicit ArgReader(const Call& call);

  std::string text(std::string_view key, TextUse use);
  std::uint64_t u64(std::string_view key);
  std::uint32_t u32(std::string_view key);
  bool boolean(std::string_view key);
  // Absent when the key is missing, the value is null or the payload is no object.
  std::optional<std::string> optional_text(std::string_view key, TextUse use);
  std::optional<std::uint32_t> optional_u32(std::string_view key);
  std::vector<std::string> texts(std::string_view key, TextUse use);
  // Each element an object {relPath, base64} or an array [relPath, base64]; relPath is a path.
  std::vector<FileEntry> file_entries(std::string_view key);

  // The optional readers of the framework's own commands: absent when the key is missing or
  // the value is null.
  std::optional<bool> optional_boolean(std::string_view key);
  std::optional<std::uint64_t> optional_u64(std::string_view key);
  // Any JSON number.
  std::optional<double> optional_number(std::string_view key);
  std::optional<std::vector<std::string>> optional_texts(std::string_view key, TextUse use);
  // The member's value whatever its type (an event's payload); null when absent.
  nlohmann::json any(std::string_view key);
  // A reader of the object under `key` (absent or null: none); its errors name `key`.
  std::optional<ArgReader> object(std::string_view key);

private:
  ArgReader(const Call& call, const nlohmann::json* scope, nlohmann::json::json_pointer base,
            std::string prefix);

  // The member under `key`, or nullptr; throws for a byte payload.
  const nlohmann::json* member(std::string_view key) const;
  const nlohmann::json& required(std::string_view key) const;
  std::uint64_t unsigned_value(std::string_view key, const nlohmann::json& value, std::uint64_t max,
                               std::string_view expected) const;
  void check_text(std::string_view key, const std::string& text, TextUse use, std::string_view where) const;
  FileEntry file_entry(std::string_view key, const nlohmann::json& element, std::size_t index) const;
  [[noreturn]] void fail(std::string_view key, std::string_view reason) const;
  bool is_repeated(const nlohmann::json::json_pointer& pointer) const;
  bool is_oversized(std::string_view key) const;

  const Call& call_;
  const nlohmann::json* scope_ = nullptr;  // the object read; null for the call's payload
  nlohmann::json::json_pointer base_;      // where that object sits in the payload
  std::string prefix_;                     // how errors name its keys ("options.")
};

// The text of an argument error.
std::string argument_error(std::string_view command, std::string_view key, std::string_view reason);

}  // namespace tp
