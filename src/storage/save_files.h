#pragma once
// Storing one picture or sound file in a project folder: content-hash names for pictures,
// no rewrite of identical bytes, and the letter-case-blind lookup of files already there
// (the project format comes from a file system that ignores letter case).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include "src/core/outcome.h"
#include "src/storage/file_system.h"

namespace tp::storage {

// The first 8 bytes of the SHA-256 digest of `bytes` as 16 small hexadecimal digits.
std::string content_hash_hex(std::span<const std::uint8_t> bytes);

// The name under which `rel` is stored: "\" as "/"; a path under "audio/" (ASCII letter case
// ignored) unchanged, any other with "-" and the content hash inserted before its last ".".
std::string stored_name(std::string_view rel, std::span<const std::uint8_t> bytes);

// True when `name` (one file name) has a content-hash stem: a last "-" followed by exactly 16
// small hexadecimal digits, before the last "." or at the end.
bool is_content_hash_name(std::string_view name);

// The entry below `dir` that `rel` ("/" or "\" separated) names, each part taken as written
// when it exists, else the first entry (by byte order) whose name has the same reference key;
// none when a part has no match. Links are not followed to decide that an entry exists.
std::optional<std::filesystem::path> find_existing(const std::filesystem::path& dir, std::string_view rel);

// Where a write of `rel` goes: folders that exist in another letter case are used as they
// are on disk; the remaining parts and the file name keep the given spelling.
std::filesystem::path write_path(const std::filesystem::path& dir, std::string_view rel);

// True when `path` is a regular file (not a link, not a folder) of exactly `bytes`; any
// failure counts as false.
bool same_content(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// Stores `bytes` under the stored name of `rel` below `dir`, writing nothing when the same
// bytes are already there (also under another letter case); answers the stored name. With
// `unflushed_folder`, the flush of the file's folder (which makes its name last) is left to
// the caller: the folder is put there, whether the file was written or found.
Outcome<std::string> write_project_file(const std::filesystem::path& dir, std::string_view rel,
                                        std::span<const std::uint8_t> bytes,
                                        FileSystem& fs = real_file_system(),
                                        std::filesystem::path* unflushed_folder = nullptr);

}  // namespace tp::storage
