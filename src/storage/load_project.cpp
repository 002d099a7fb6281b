/*
 * Reads a project from disk. `load_project_v3` reads the manifest at the given path and requires
 * it to be UTF-8. It then lists the regular files in the manifest folder's "pages" (two levels),
 * "refs" and "audio" (one level) subfolders, matched in any ASCII letter case, and sorts the list.
 * `read_project_file` reads one file by project-relative path, falling back to `find_existing`
 * when the exact path is missing. The `tp::bodies` functions only forward their arguments.
 */
#include "src/storage/load_project.h"

#include <algorithm>

#include "src/core/files.h"
#include "src/i18n/messages.h"
#include "src/storage/path_rules.h"
#include "src/storage/save_files.h"
#include "src/core/text.h"
#include "src/storage/storage_bodies.h"

namespace tp::storage {

namespace fs = std::filesystem;

namespace {

// How deep a project's content folder is listed, by its name in ASCII small letters.
int listing_depth(std::string_view lower_name) {
  // Depth 2 lists the folder's files and those of its direct subfolders; depth 1 lists only its
  // own files.
  if (lower_name == "pages") return 2;
  if (lower_name == "refs" || lower_name == "audio") return 1;
  return 0;
}

}  // namespace

Status list_files_recursive(const fs::path& folder, const std::string& prefix, int depth,
                            std::vector<std::string>& list) {
  std::error_code ec;
  // A missing folder or one that is not a folder adds nothing and succeeds; the status error is
  // deliberately ignored.
  if (!fs::is_directory(fs::status(folder, ec))) return ok_status();
  fs::directory_iterator it(folder, ec);
  if (ec) return Error{i18n::text("file.scan_failed_at", {prefix, ec.message()})};
  // An error from `increment` is caught at the top of the next round or, if the loop ends on it,
  // right after the loop.
  for (fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return Error{i18n::text("file.scan_failed_at", {prefix, ec.message()})};
    const std::string name = it->path().filename().native();
    // Names that are not valid UTF-8 are skipped silently, so they never reach the manifest's
    // caller.
    if (!is_utf8(name)) continue;
    std::error_code status_error;
    // `status` follows links, so a link to a file is listed and a link to a folder is entered; an
    // entry whose status fails is skipped.
    const fs::file_status status = it->status(status_error);
    if (status_error) continue;
    if (fs::is_regular_file(status)) {
      list.push_back(prefix + "/" + name);
    } else if (depth > 1 && fs::is_directory(status)) {
      // The recursive call passes depth 1, so "Pages/p1/l1.png" is listed but
      // "Pages/p1/deeper/no.png" is not.
      if (Status below = list_files_recursive(it->path(), prefix + "/" + name, 1, list); !below.ok())
        return below;
    }
  }
  if (ec) return Error{i18n::text("file.scan_failed_at", {prefix, ec.message()})};
  return ok_status();
}

Outcome<ProjectLoadResult> load_project_v3(const std::string& json_path) {
  const fs::path path(json_path);
  // An empty path, or one like "/" with no relative part, has no folder to list.
  if (json_path.empty() || !path.has_relative_path()) return Error{i18n::text("open.no_manifest_folder")};
  const fs::path folder = path.parent_path();

  ProjectLoadResult result;
  if (std::error_code ec = read_whole_file(path, result.project_json))
    return Error{i18n::text("open.read_manifest_failed", {ec.message()})};
  if (!is_utf8(result.project_json))
    return Error{i18n::text("open.read_manifest_failed", {"stream did not contain valid UTF-8"})};

  std::error_code ec;
  // An error while listing the manifest's folder just ends this loop; the opening still succeeds
  // with the files found so far.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code status_error;
    if (!fs::is_directory(it->status(status_error)) || status_error) continue;
    const std::string name = it->path().filename().native();
    if (!is_utf8(name)) continue;
    // The name is matched in small letters but recorded as on disk, so an "AUDIO" folder yields
    // "AUDIO/b.wav".
    const int depth = listing_depth(ascii_lower(name));
    if (depth == 0) continue;
    if (Status listed = list_files_recursive(it->path(), name, depth, result.file_paths); !listed.ok())
      return Error{listed.error()};
  }
  // Byte order puts capital letters first: "AUDIO/…" before "Pages/…" before "refs/…".
  std::sort(result.file_paths.begin(), result.file_paths.end());
  result.dir = folder.string();
  return result;
}

Outcome<Bytes> read_project_file(const std::string& dir, const std::string& rel) {
  // The path is checked before anything on disk is touched.
  if (!check_rel_path_lenient(rel)) return Error{i18n::text("file.invalid_path", {rel})};
  std::string content;
  std::error_code ec = read_whole_file(fs::path(dir) / rel, content);
  // Only a missing file triggers the lookup in other spellings; other errors, such as reading a
  // folder, are reported as they are.
  if (ec == std::errc::no_such_file_or_directory) {
    // The stored path may differ from the disk in letter case or separators.
    if (const std::optional<fs::path> found = find_existing(dir, rel)) ec = read_whole_file(*found, content);
  }
  if (ec) return Error{i18n::text("file.read_failed_at", {rel, ec.message()})};
  return Bytes(content.begin(), content.end());
}

}  // namespace tp::storage

namespace tp::bodies {

Outcome<ProjectLoadResult> load_project_v3(std::string json_path) {
  return storage::load_project_v3(json_path);
}

Outcome<Bytes> read_project_file(std::string dir, std::string rel_path) {
  return storage::read_project_file(dir, rel_path);
}

}  // namespace tp::bodies
