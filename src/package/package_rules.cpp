/*
 * Fixes the per-entry rules of a package from names and sizes alone. extension_dot finds where a
 * name's extension starts, and file_extension, entry_properties and temporary_path build on it.
 * The name helpers fall back to fixed names when the given one is empty or not UTF-8.
 */
#include "src/package/package_rules.h"

#include <algorithm>
#include <array>

#include "src/core/text.h"

namespace tp::package {

namespace {

constexpr std::array<std::string_view, 13> kStoredExtensions = {
    "png", "jpg", "jpeg", "gif", "webp", "mp3", "m4a", "aac", "ogg", "opus", "flac", "mp4", "zip"};

// The offset of the "." that starts the extension, if the name has one.
std::optional<std::size_t> extension_dot(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  // A leading dot, as in ".hidden", starts no extension, and ".." is excluded by name because its
  // last dot is not at 0.
  if (dot == std::string_view::npos || dot == 0 || name == "..") return std::nullopt;
  return dot;
}

}  // namespace

std::optional<std::string> file_extension(std::string_view name) {
  const std::optional<std::size_t> dot = extension_dot(name);
  if (!dot) return std::nullopt;
  const std::string_view ext = name.substr(*dot + 1);
  if (!is_utf8(ext)) return std::nullopt;
  return std::string(ext);
}

EntryProperties entry_properties(std::string_view name, std::uint64_t size) {
  EntryProperties properties;
  if (const std::optional<std::string> ext = file_extension(name)) {
    const std::string lower = ascii_lower(*ext);
    properties.stored =
        std::find(kStoredExtensions.begin(), kStoredExtensions.end(), lower) != kStoredExtensions.end();
  }
  // A size of 4'294'967'294 bytes stays plain; one byte more is marked ZIP64.
  properties.zip64 = size > kLargestPlainSize;
  return properties;
}

std::string temporary_path(std::string_view out) {
  const std::size_t slash = out.rfind('/');
  const std::size_t name_start = slash == std::string_view::npos ? 0 : slash + 1;
  const std::optional<std::size_t> dot = extension_dot(out.substr(name_start));
  // Only the part after the last "/" is searched, so a dot in a folder name is kept:
  // "Out.d/Film.zip" has name_start 6 and its dot at 4 of "Film.zip", giving the stem "Out.d/Film"
  // and the path "Out.d/Film.zip.part".
  const std::string_view stem = dot ? out.substr(0, name_start + *dot) : out;
  return std::string(stem) + ".zip.part";
}

std::string root_name(std::string_view folder_name) {
  return folder_name.empty() || !is_utf8(folder_name) ? "Tessaplan" : std::string(folder_name);
}

std::string project_file_entry(std::string_view file_name) {
  return is_utf8(file_name) ? std::string(file_name) : "project.tspl";
}

}  // namespace tp::package
