#include "src/storage/save_protocol.h"

#include <array>
#include <atomic>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <utility>
#include <vector>

#include "src/core/files.h"
#include "src/i18n/messages.h"
#include "src/storage/atomic_write.h"
#include "src/storage/manifest_refs.h"
#include "src/storage/path_rules.h"
#include "src/storage/save_cleanup.h"
#include "src/storage/save_files.h"
#include "src/core/text.h"
#include "src/storage/storage_bodies.h"

namespace tp::storage {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kOldManifest = "project.json";
constexpr std::string_view kAutoSaves = "Auto Saves";
constexpr std::string_view kMovedOldManifest = "project（旧形式）.json";
constexpr std::array<std::string_view, 5> kProjectFolders = {"Exports", "AfterEffects", "Auto Saves", "Logs",
                                                             "Audio"};

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The regular file (links followed) that `rel` names below `dir` in any letter case.
std::optional<fs::path> existing_file(const fs::path& dir, std::string_view rel) {
  // Nearly always the file is there as written: one look-up instead of one for each part.
  if (rel.find('\\') == std::string_view::npos) {
    fs::path exact = dir / fs::path(std::string(rel));
    struct stat info {};
    if (::stat(exact.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return exact;
  }
  std::optional<fs::path> path = find_existing(dir, rel);
  std::error_code ec;
  if (!path || !fs::is_regular_file(fs::status(*path, ec))) return std::nullopt;
  return path;
}

// True when `folder` (project-relative key `prefix`) holds an entry that no save of this
// process stored there: any file or link, or a folder holding one. Folders are entered
// without following links.
bool holds_others(ActiveSave& save, const std::string& dir, const fs::path& folder,
                  const std::string& prefix) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; it != end; it.increment(ec)) {
    if (ec) return true;
    const std::string rel = prefix + "/" + utf8_lossy(it->path().filename().native());
    std::error_code status_error;
    const fs::file_status status = it->symlink_status(status_error);
    if (status_error) return true;
    if (fs::is_directory(status)) {
      if (holds_others(save, dir, it->path(), rel)) return true;
    } else if (!was_written(save, dir, normalize_ref_path(rel))) {
      return true;
    }
  }
  return static_cast<bool>(ec);
}

// True when the folder that `name` names below `dir` holds entries other than those saves
// of this process stored there (a save that failed half-way is tried again into the folder).
bool folder_has_others(ActiveSave& save, const std::string& dir, std::string_view name) {
  const std::optional<fs::path> folder = find_existing(dir, name);
  if (!folder) return false;
  return holds_others(save, dir, *folder, std::string(name));
}

// The text of the file at `path` when it can be read and is UTF-8.
std::optional<std::string> read_utf8_file(const fs::path& path) {
  std::string text;
  if (read_whole_file(path, text) || !is_utf8(text)) return std::nullopt;
  return text;
}

// Gives the regular file `from` the second name `to`, replacing `to` in one step; false (and
// nothing changed) where `from` is a link or the file system has no hard links. The new name
// lasts once its folder is flushed.
bool link_over(const fs::path& from, const fs::path& to, FileSystem& file_system) {
  std::error_code ec;
  if (!fs::is_regular_file(fs::symlink_status(from, ec))) return false;
  const fs::path temp = atomic_temp_path(to);
  std::error_code linked = file_system.link(from, temp);
  if (linked == std::errc::file_exists && !file_system.remove(temp)) linked = file_system.link(from, temp);
  if (linked) return false;
  if (file_system.rename(temp, to)) {
    file_system.remove(temp);
    return false;
  }
  return true;
}

// The manifest in place before the commit, when it is a JSON object, and the pictures it
// names (none when it names them the way no current manifest does).
struct FormerManifest {
  fs::path path;
  std::string text;
  std::optional<RefKeys> refs;
};

// The manifest in place, read while the new one is written. Where it is the text the last
// commit of `save` moved there, that commit's scan serves.
std::optional<FormerManifest> read_former_manifest(ActiveSave& save, const fs::path& dir,
                                                   const std::string& manifest_name) {
  std::optional<fs::path> current = existing_file(dir, manifest_name);
  if (!current) return std::nullopt;
  std::optional<std::string> text = read_utf8_file(*current);
  if (!text) return std::nullopt;
  std::optional<ManifestScan> committed = committed_scan_of(save, *text);
  ManifestScan scan = committed ? std::move(*committed) : scan_manifest(*text);
  if (!scan.object) return std::nullopt;
  return FormerManifest{std::move(*current), std::move(*text), std::move(scan.refs)};
}

// Flushes each of `folders`, several at a time (each flush waits for the disk; together
// the disk can take them at once). A failed flush is let go, as a move's is.
void flush_folders(const std::set<fs::path>& folders, FileSystem& file_system) {
  constexpr std::size_t kAtOnce = 4;
  std::vector<fs::path> list(folders.begin(), folders.end());
  std::atomic<std::size_t> next{0};
  const auto flush_next = [&] {
    for (std::size_t i = next++; i < list.size(); i = next++) file_system.sync_dir(list[i]);
  };
  std::vector<std::thread> helpers;
  for (std::size_t i = 1; i < std::min(kAtOnce, list.size()); ++i) helpers.emplace_back(flush_next);
  flush_next();
  for (std::thread& helper : helpers) helper.join();
}

// Keeps the former manifest under ".prev"; a missing or damaged one leaves the earlier
// ".prev" alone. The former manifest's file itself becomes the ".prev": its bytes are on the
// disk already, and the flush of the folder after the new manifest's move makes the name
// last. Where that cannot be, the ".prev" is a copy. Answers the pictures of the manifest
// kept when the ".prev" now holds it.
std::optional<std::optional<RefKeys>> back_up_manifest(std::optional<FormerManifest> former,
                                                       const fs::path& prev, FileSystem& file_system) {
  if (!former) return std::nullopt;
  if (!link_over(former->path, prev, file_system) && atomic_write(prev, bytes_of(former->text), file_system))
    return std::nullopt;
  return std::move(former->refs);
}

// The pictures the ".prev" manifest names: `kept` when the commit just made it, else as read
// from the disk. None when there is no readable ".prev"; an inner none when it names no
// pictures the way a current manifest does.
std::optional<std::optional<RefKeys>> prev_refs(const fs::path& prev,
                                                std::optional<std::optional<RefKeys>> kept) {
  if (kept) return kept;
  if (const std::optional<std::string> text = read_utf8_file(prev)) return collect_manifest_refs(*text);
  return std::nullopt;
}

// Writes the manifest so that no crash or power cut leaves a manifest naming a file whose
// bytes or name did not last, and answers the former manifest's pictures when the ".prev"
// now holds it. What ends before what starts (A -> B):
//   each stored file: its bytes flushed -> it moves to its name (both in its put);
//                     then its folder flushed (here, the folders beside each other)   -> X
//   the new manifest: written under its temporary name, flushed                        -> X
//   X: the former manifest becomes the ".prev" -> the new one moves into place
//      -> the project folder is flushed (in `move_temp_file`) -> the commit answers success;
//      only then does the clean-up start deleting what no manifest names any more.
// The folders and the new manifest's bytes are flushed at the same time: nothing orders them,
// only both come before the move. The former manifest is read beside them too (and scanned,
// unless it is the text the last commit wrote and scanned after its answer).
// A failed write leaves the folders noted: the next attempt flushes them again.
std::error_code write_manifest(ActiveSave& save, const fs::path& dir, const std::string& manifest_name,
                               std::string_view json, FileSystem& file_system,
                               std::optional<std::optional<RefKeys>>& kept) {
  std::future<std::optional<FormerManifest>> former = std::async(
      std::launch::async, read_former_manifest, std::ref(save), std::cref(dir), std::cref(manifest_name));
  const std::set<fs::path> folders = take_unflushed(save);
  std::future<void> folders_flushed =
      std::async(std::launch::async, flush_folders, std::cref(folders), std::ref(file_system));
  const fs::path path = dir / manifest_name;
  const fs::path temp = atomic_temp_path(path);
  const std::error_code written = write_temp_file(temp, bytes_of(json), file_system);
  folders_flushed.get();
  std::optional<FormerManifest> former_manifest = former.get();
  if (written) {
    for (const fs::path& folder : folders) note_unflushed(save, folder);
    return written;
  }
  kept = back_up_manifest(std::move(former_manifest), dir / (manifest_name + ".prev"), file_system);
  return move_temp_file(temp, path, file_system);
}

// Moves an old-format "project.json" aside into "Auto Saves", replacing an earlier copy.
Status move_old_manifest(const fs::path& dir, const fs::path& old_manifest) {
  const fs::path auto_saves = find_existing(dir, kAutoSaves).value_or(dir / kAutoSaves);
  std::error_code ignored;
  fs::create_directories(auto_saves, ignored);
  const fs::path moved = auto_saves / kMovedOldManifest;
  fs::remove(moved, ignored);
  std::error_code ec;
  fs::rename(old_manifest, moved, ec);
  if (ec) return Error{i18n::text("save.move_old_manifest_failed", {ec.message()})};
  return ok_status();
}

// The commit after its session check; the caller closes the session whatever happens here.
Status commit_checked(ActiveSave& save, const SaveCommit& commit, FileSystem& file_system) {
  if (Status names = validate_save_names(commit.manifest_name, commit.clean_dirs); !names.ok()) return names;
  const fs::path dir(commit.dir);
  for (const std::string& rel : commit.keep) {
    if (!check_project_rel_path(rel)) return Error{i18n::text("file.invalid_path", {rel})};
    if (!existing_file(dir, rel)) return Error{i18n::text("save.picture_missing", {rel})};
  }

  std::optional<std::optional<RefKeys>> kept;
  if (std::error_code ec =
          write_manifest(save, dir, commit.manifest_name, commit.project_json, file_system, kept))
    return Error{i18n::text("file.write_failed_at", {commit.manifest_name, ec.message()})};

  // While the folder holds an old-format project, its pictures carry plain names that the
  // new manifests never mention; only content-hash names may go, so the original still opens.
  bool moved_old_manifest = false;
  if (commit.manifest_name != kOldManifest) {
    if (const std::optional<fs::path> old_manifest = existing_file(dir, kOldManifest)) {
      moved_old_manifest = true;
      if (Status moved = move_old_manifest(dir, *old_manifest); !moved.ok()) return moved;
    }
  }

  // The save is on the disk now; deleting what nothing names any more need not hold up its
  // answer. The deletions reach the disk after the flushes above, whatever the file system.
  // The new manifest is the next commit's former one: scanned here too, after the answer, the
  // next commit need not scan it while the disk works for it.
  start_cleanup(save, [&save, text = std::make_shared<const std::string>(commit.project_json), dir,
                       keep = commit.keep, protect = commit.protect, clean_dirs = commit.clean_dirs,
                       prev = dir / (commit.manifest_name + ".prev"), kept = std::move(kept),
                       moved_old_manifest]() mutable {
    note_committed(save, text, scan_manifest(*text));
    bool hash_names_only =
        moved_old_manifest ||
        existing_file(dir, std::string(kAutoSaves) + "/" + std::string(kMovedOldManifest)).has_value();
    RefKeys keep_set = build_keep_set(keep, protect);
    if (std::optional<std::optional<RefKeys>> refs = prev_refs(prev, std::move(kept))) {
      if (*refs)
        keep_set.merge(**refs);
      else
        hash_names_only = true;
    }
    for (const std::string& clean_dir : clean_dirs)
      if (const std::optional<fs::path> folder = find_existing(dir, clean_dir))
        clean_unreferenced(*folder, normalize_ref_path(clean_dir), keep_set, hash_names_only);
  });
  return ok_status();
}

}  // namespace

Status validate_save_names(std::string_view manifest_name, const std::vector<std::string>& clean_dirs) {
  const bool manifest_ok = is_safe_name(manifest_name) &&
                           (ascii_lower(manifest_name).ends_with(".tspl") || manifest_name == kOldManifest);
  if (!manifest_ok) return Error{i18n::text("save.invalid_manifest_name", {manifest_name})};
  for (const std::string& clean_dir : clean_dirs) {
    const std::string lower = ascii_lower(clean_dir);
    if (!is_safe_name(clean_dir) || (lower != "pages" && lower != "refs"))
      return Error{i18n::text("save.invalid_cleanup_target", {clean_dir})};
  }
  return ok_status();
}

Status save_begin(ActiveSave& save, const std::string& dir, const std::string& manifest_name,
                  const std::vector<std::string>& clean_dirs) {
  finish_cleanup(save);
  close_save(save);
  if (Status names = validate_save_names(manifest_name, clean_dirs); !names.ok()) return names;

  const fs::path root(dir);
  if (!existing_file(root, manifest_name) && !existing_file(root, kOldManifest)) {
    // "Audio" is pruned after every save as well, so sound files of someone else's folder
    // would be deleted just like stray pictures.
    std::vector<std::string> guarded = clean_dirs;
    guarded.emplace_back("Audio");
    for (const std::string& name : guarded)
      if (folder_has_others(save, dir, name)) return Error{i18n::text("save.foreign_folder", {name, dir})};
  }

  std::error_code ec;
  fs::create_directories(root, ec);
  if (ec) return Error{i18n::text("paths.create_folder_failed", {ec.message()})};
  std::vector<std::string> folders(kProjectFolders.begin(), kProjectFolders.end());
  folders.insert(folders.end(), clean_dirs.begin(), clean_dirs.end());
  for (const std::string& name : folders) {
    const std::optional<fs::path> existing = find_existing(root, name);
    if (existing && fs::is_directory(fs::status(*existing, ec))) continue;  // also in another letter case
    fs::create_directories(root / name, ec);
    if (ec) return Error{i18n::text("save.create_subfolder_failed", {name, ec.message()})};
  }
  open_save(save, dir);
  return ok_status();
}

Outcome<std::string> save_put_bytes(ActiveSave& save, const std::string& dir, const std::string& rel,
                                    Payload payload, FileSystem& file_system) {
  finish_cleanup(save);
  if (Status started = ensure_save_started(save, dir); !started.ok()) return Error{started.error()};
  Outcome<Bytes> bytes = take_raw_bytes(std::move(payload));
  if (!bytes.ok()) return Error{bytes.error()};
  fs::path folder;
  Outcome<std::string> stored = write_project_file(dir, rel, bytes.value(), file_system, &folder);
  if (stored.ok()) {
    note_written(save, dir, normalize_ref_path(stored.value()));
    note_unflushed(save, std::move(folder));
  }
  return stored;
}

Status save_commit(ActiveSave& save, const SaveCommit& commit, FileSystem& file_system) {
  finish_cleanup(save);
  if (Status started = ensure_save_started(save, commit.dir); !started.ok()) return started;
  Status result = commit_checked(save, commit, file_system);
  close_save(save);
  return result;
}

}  // namespace tp::storage

namespace tp::bodies {

using storage::StepKind;

Status save_begin(storage::ActiveSave& save, std::string dir, std::string manifest_name,
                  std::vector<std::string> clean_dirs) {
  Status begun = storage::save_begin(save, dir, manifest_name, clean_dirs);
  storage::test_step(StepKind::save, "save_begin");
  return begun;
}

Outcome<std::string> save_put_bytes(storage::ActiveSave& save, storage::FileSystem& files, std::string dir,
                                    std::string rel_path, Payload payload) {
  Outcome<std::string> stored = storage::save_put_bytes(save, dir, rel_path, std::move(payload), files);
  storage::test_step(StepKind::save, "save_put_bytes " + rel_path);
  return stored;
}

Status save_commit(storage::ActiveSave& save, storage::FileSystem& files, std::string dir,
                   std::string manifest_name, std::string project_json, std::vector<std::string> keep,
                   std::vector<std::string> protect, std::vector<std::string> clean_dirs) {
  Status committed = storage::save_commit(save,
                                          {std::move(dir), std::move(manifest_name), std::move(project_json),
                                           std::move(keep), std::move(protect), std::move(clean_dirs)},
                                          files);
  storage::test_step(StepKind::save, "save_commit");
  return committed;
}

}  // namespace tp::bodies
