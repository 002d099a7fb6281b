#pragma once
// Checks of the names and project-relative paths that arrive from the page. Every write and
// every deletion of a project stays inside the project folder and the folders it owns.

#include <string>
#include <string_view>

namespace tp::storage {

// True for one file or folder name: non-empty, no ".." anywhere, no "/", "\" or ":".
bool is_safe_name(std::string_view name);

// True when `rel` lies under "pages/", "refs/" or "audio/" (ASCII letter case ignored, "\"
// read as "/"), is not absolute and holds neither ".." nor ":".
bool check_rel_path_lenient(std::string_view rel);

// The lenient rule, and the extension fits the folder: an image under pages and refs, a
// sound under audio. The extension is the text after the last "." of the whole path.
bool check_project_rel_path(std::string_view rel);

// True when `ext` (already lower-cased, without the dot) is one of the sound extensions.
bool is_audio_ext(std::string_view ext);

// The reference key of a project-relative path: "\" turned into "/", then the full,
// locale-independent Unicode lower case (the page's toLowerCase gives the same key).
std::string normalize_ref_path(std::string_view rel);

}  // namespace tp::storage
