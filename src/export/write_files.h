#pragma once
// Writing a batch of exported files, each sent as Base64, below one folder. Every path is
// checked before anything is touched; the writing itself stops at the first failing file
// and rolls nothing back.

#include <cstdint>
#include <filesystem>
#include <system_error>
#include <span>
#include <string_view>

#include "src/core/outcome.h"
#include "src/core/records.h"
#include "src/storage/file_system.h"

namespace tp::exports {

// True when the file name in `path` (after the last "/" or "\") has an extension the host
// writes for an export: png, pdf, mp4, jsx, json or a sound extension other than bin,
// compared in ASCII lower case. A name without "." or ending in "." has none.
bool is_exportable_file(std::string_view path);

// Creates `path` as a new file (whatever held the name is replaced, never written through)
// and writes all of `bytes` into it.
std::error_code write_whole_file(storage::FileSystem& fs, const std::filesystem::path& path,
                                 std::span<const std::uint8_t> bytes);

// Writes every entry of `files` to `dir` joined with its relPath ("/" and "\" both separate
// folders), creating `dir` and each entry's folder as needed. Answers null, or the first
// failure as the localised text the page shows.
Status write_files_to_dir(const std::filesystem::path& dir, std::span<const FileEntry> files,
                          storage::FileSystem& fs = storage::real_file_system());

}  // namespace tp::exports
