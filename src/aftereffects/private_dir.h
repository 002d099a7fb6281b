#pragma once
// The ping folder's file work: a private folder in the temporary-files folder, new files
// only, and removal that never follows a link.

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace tp::ae {

// A new folder "<parent>/<prefix>XXXXXX" (mkdtemp, mode 0700); empty path and `ec` set on failure.
std::filesystem::path make_private_dir(const std::filesystem::path& parent, const std::string& prefix,
                                       std::error_code& ec);

// Creates `path` as a new regular file holding `bytes`; an existing name (a link included)
// is an error, never opened.
std::error_code write_new_file(const std::filesystem::path& path, std::string_view bytes);

// Removes `path` and, when it is a folder (not a link to one), everything in it; a link is
// removed itself, never what it points to. Failures are ignored.
void remove_tree(const std::filesystem::path& path);

}  // namespace tp::ae
