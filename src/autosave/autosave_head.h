#pragma once
// The head of an autosave file as the page sends it: one JSON object whose members open the
// file, followed by the "files" and "manifest" members that the stream writes itself.

#include <string>
#include <string_view>

#include "src/core/outcome.h"

namespace tp::autosave {

// `text` without the characters of the Unicode White_Space property at both ends.
std::string_view trim_white_space(std::string_view text);

// The bytes that open an autosave file for `head`, ready for the "files" member to follow.
struct HeadPrefix {
  std::string bytes;  // the trimmed head without its closing "}"
  bool has_members;   // false for "{}": the "files" member then needs no "," before it
};

// Checks `head` (trimmed first): one JSON object, nothing after it, at most 128 levels deep,
// with no member "files" or "manifest". The failure is the localised "The auto save data is
// invalid: " followed by the fault, or by "head" when the value is no such object.
Outcome<HeadPrefix> check_autosave_head(std::string_view head);

}  // namespace tp::autosave
