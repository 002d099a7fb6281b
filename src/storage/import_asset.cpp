/*
 * Stores an imported payload in an existing project folder. A path whose first folder is "audio"
 * in any letter case is checked against the project path rules. It then takes the first of up to
 * 999 candidate names that is free on disk or already holds the same bytes, and is written there.
 * Any other path goes straight to `write_project_file`. The `tp::bodies` entry first finishes the
 * active save's clean-up and then stores through the real file system.
 */
#include "src/storage/import_asset.h"

#include <filesystem>

#include "src/core/text.h"
#include "src/i18n/messages.h"
#include "src/storage/path_rules.h"
#include "src/storage/save_files.h"
#include "src/storage/storage_bodies.h"

namespace tp::storage {

namespace fs = std::filesystem;

namespace {

// The highest number a candidate name takes; with the unnumbered name itself this gives 999
// candidates.
constexpr int kLastNumber = 999;

bool is_audio_path(std::string_view rel) { return starts_with_ignoring_ascii_case(rel, "audio/"); }

}  // namespace

std::vector<std::string> import_candidates(const std::string& rel) {
  // The split is at the last ".", so "Audio/Take.wav" gives stem "Audio/Take" and extension
  // ".wav", and candidate 2 is "Audio/Take (2).wav".
  const std::size_t dot = rel.rfind('.');
  const std::string stem = dot == std::string::npos ? rel : rel.substr(0, dot);
  const std::string ext = dot == std::string::npos ? std::string() : rel.substr(dot);
  std::vector<std::string> candidates{rel};
  // Candidate n lands at index n - 1, which keeps the vector in the order the names are tried.
  for (int n = 2; n <= kLastNumber; ++n) candidates.push_back(stem + " (" + std::to_string(n) + ")" + ext);
  return candidates;
}

std::optional<std::string> free_import_name(const std::string& dir, const std::string& rel,
                                            std::span<const std::uint8_t> bytes) {
  for (std::string& candidate : import_candidates(rel)) {
    const std::optional<fs::path> existing = find_existing(dir, candidate);
    // Trying in order means the lowest free or identical name wins, and a file with the same bytes
    // is reused instead of written a second time.
    if (!existing || same_content(*existing, bytes)) return std::move(candidate);
  }
  return std::nullopt;
}

Outcome<std::string> import_asset(const std::string& dir, const std::string& rel, Payload payload,
                                  FileSystem& file_system) {
  std::error_code ec;
  // A missing path and a path to a plain file both fail here with the same message; the status
  // error code itself is not reported.
  if (!fs::is_directory(fs::status(dir, ec))) return Error{i18n::text("import.no_project_folder", {dir})};
  Outcome<Bytes> bytes = take_raw_bytes(std::move(payload));
  if (!bytes.ok()) return Error{bytes.error()};
  // Only sounds get numbered names; every other path is stored exactly as a save would store it.
  if (!is_audio_path(rel)) return write_project_file(dir, rel, bytes.value(), file_system);
  // Nothing outside the project is looked at for a path that could never be stored.
  if (!check_project_rel_path(rel)) return Error{i18n::text("file.invalid_path", {rel})};
  const std::optional<std::string> name = free_import_name(dir, rel, bytes.value());
  if (!name) return Error{i18n::text("import.too_many_same_name", {rel})};
  return write_project_file(dir, *name, bytes.value(), file_system);
}

}  // namespace tp::storage

namespace tp::bodies {

Outcome<std::string> import_asset(storage::ActiveSave& save, std::string dir, std::string rel_path,
                                  Payload payload) {
  // A save's clean-up still at work could take the new file for one that nothing names.
  storage::finish_cleanup(save);
  return storage::import_asset(dir, rel_path, std::move(payload));
}

}  // namespace tp::bodies
