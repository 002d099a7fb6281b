/*
 * Deletes the unwanted regular files directly inside a project's "Pictures" or "Audio" folder. The
 * sub name is checked first. The folder is then located, and it is left alone when it is a link or
 * not a folder. The entries are listed completely before any deletion. Each regular file is
 * deleted unless its name is in the keep set, compared exactly for Pictures and through
 * `normalize_ref_path` for Audio. The first deletion that fails ends the pass with a localised
 * error. The `bodies` wrapper forwards a command call to it unchanged.
 */
#include "src/storage/prune_dir.h"

#include <filesystem>
#include <unordered_set>

#include "src/i18n/messages.h"
#include "src/storage/file_system.h"
#include "src/storage/path_rules.h"
#include "src/storage/save_files.h"
#include "src/core/text.h"
#include "src/storage/storage_bodies.h"

namespace tp::storage {

namespace fs = std::filesystem;

Status prune_dir(const std::string& dir, const std::string& sub, const std::vector<std::string>& keep) {
  const std::string lower = ascii_lower(sub);
  // `is_safe_name` refuses "", "..", and names with separators such as "Audio/x". The
  // ASCII-lower-cased name must then be one of the two folder names, so "AUDIO" is accepted.
  if (!is_safe_name(sub) || (lower != "pictures" && lower != "audio"))
    return Error{i18n::text("export.invalid_folder_name", {sub})};
  const bool ignore_case = lower == "audio";

  // When `find_existing` gives nothing, the folder is `dir`/`sub` exactly as given.
  const fs::path folder = find_existing(dir, sub).value_or(fs::path(dir) / sub);
  std::error_code ec;
  // A linked folder leads out of the project: nothing there is ours to delete.
  if (is_link(folder) || !fs::is_directory(fs::status(folder, ec))) return ok_status();

  std::unordered_set<std::string> kept;
  // Keep names get the same key as file names, so for Audio "theme.wav" keeps "Theme.WAV" and
  // "ärger.WAV" keeps "Ärger.wav".
  for (const std::string& name : keep) kept.insert(ignore_case ? normalize_ref_path(name) : name);

  std::vector<fs::directory_entry> entries;
  fs::directory_iterator it(folder, ec);
  if (ec) return Error{i18n::text("file.scan_failed_at", {sub, ec.message()})};
  // Every entry is gathered before anything is deleted, so the listing is not read while it
  // changes. An error partway through ends the listing, and only the entries gathered so far are
  // examined.
  for (fs::directory_iterator end; !ec && it != end; it.increment(ec)) entries.push_back(*it);

  for (const fs::directory_entry& entry : entries) {
    std::error_code status_error;
    // `symlink_status` does not follow links, so a link to a regular file is not seen as a regular
    // file.
    const fs::file_status status = entry.symlink_status(status_error);
    // Folders and links stay (a link is never deleted, nor anything it leads to).
    if (status_error || !fs::is_regular_file(status)) continue;
    const std::string raw = entry.path().filename().native();
    // A name that is not UTF-8 is compared, and reported, as empty text, so no non-empty keep name
    // matches it.
    const std::string name = is_utf8(raw) ? raw : std::string();
    if (kept.contains(ignore_case ? normalize_ref_path(name) : name)) continue;
    // A file that vanished in the meantime counts as removed; any other error stops the pass.
    if (std::error_code removed = remove_regular_file(entry.path());
        removed && removed != std::errc::no_such_file_or_directory)
      return Error{i18n::text("file.delete_failed_at", {name, removed.message()})};
  }
  return ok_status();
}

}  // namespace tp::storage

namespace tp::bodies {

// Takes the command's arguments by value and passes them on by reference.
Status prune_dir(std::string dir, std::string sub, std::vector<std::string> keep) {
  return storage::prune_dir(dir, sub, keep);
}

}  // namespace tp::bodies
