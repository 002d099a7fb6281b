#pragma once
// The fixed rules of a project package, apart from any file: how an entry is stored, the
// names the archive uses and where it is written first.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tp::package {

// The largest file size written without the ZIP64 marking (2^32 - 2): a size field of
// 0xFFFFFFFF already means "see the ZIP64 record".
inline constexpr std::uint64_t kLargestPlainSize = 4'294'967'294;

// How one entry is written.
struct EntryProperties {
  bool stored = false;  // no compression; otherwise Deflate at level 6
  bool zip64 = false;   // marked as a large file
};

// The text after the last "." of a file name; none when there is no ".", when the only "."
// is the first character, for "..", and when the text is not valid UTF-8.
std::optional<std::string> file_extension(std::string_view name);

// Stored for formats that are already compressed (pictures, sound, video, zip), Deflate for
// every other file; ZIP64 above `kLargestPlainSize`.
EntryProperties entry_properties(std::string_view name, std::uint64_t size);

// `out` with its extension replaced by "zip.part" ("Film.zip" and "Film" both give
// "Film.zip.part").
std::string temporary_path(std::string_view out);

// The first part of every entry name: the project folder's name, or "Tessaplan" when that
// name is empty or not valid UTF-8.
std::string root_name(std::string_view folder_name);

// The project file's entry name below the root: its own name, or "project.tspl" when that
// is not valid UTF-8.
std::string project_file_entry(std::string_view file_name);

}  // namespace tp::package
