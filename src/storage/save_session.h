#pragma once
// The save in progress: one project folder at a time, or none (the application's state owns
// the session the commands use).

#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>

#include "src/core/outcome.h"
#include "src/storage/manifest_refs.h"

namespace tp::storage {

// The folder of the save in progress. The lock is held only to read, compare or replace it.
struct ActiveSave {
  std::mutex mutex;
  std::optional<std::string> dir;
  // The files that saves of this process stored in `written_dir` (reference keys), kept
  // across a failed attempt: what a save wrote itself never makes its folder foreign.
  std::string written_dir;
  std::unordered_set<std::string> written;
  // Folders that files were stored in but that are not yet flushed: the commit flushes them
  // before the manifest that names the files takes its place. Kept across a failed attempt,
  // since the next one may keep those files without storing them again.
  std::set<std::filesystem::path> unflushed;
  // The text of the manifest the last commit moved into place and its scan, made after that
  // commit's answer: the next commit that finds the same text in place takes the scan from here.
  std::shared_ptr<const std::string> committed_text;
  ManifestScan committed_scan;
  // The clean-up of the last commit, which runs after its answer (see `start_cleanup`).
  // Declared last: it is destroyed first, waiting for a clean-up that uses the members above.
  std::shared_future<void> cleaning;
};

// Opens the session for `dir`, forgetting any other.
void open_save(ActiveSave& save, std::string dir);

// Forgets the session, whichever folder it held.
void close_save(ActiveSave& save);

// Notes that a save stored `key` (a reference key) in `dir`; forgets what was noted for
// another folder.
void note_written(ActiveSave& save, const std::string& dir, std::string key);

// Notes a folder a save stored a file in without flushing it.
void note_unflushed(ActiveSave& save, std::filesystem::path folder);

// The folders noted unflushed, forgotten as they are answered.
std::set<std::filesystem::path> take_unflushed(ActiveSave& save);

// Keeps `text` as the manifest in place and `scan` as its scan.
void note_committed(ActiveSave& save, std::shared_ptr<const std::string> text, ManifestScan scan);

// The scan of `text` when it is the manifest the last commit moved into place.
std::optional<ManifestScan> committed_scan_of(ActiveSave& save, std::string_view text);

// Runs `clean` on a helper thread: the clean-up of a commit that is on the disk and answered.
// Whatever may write into or judge the project's content folders waits for it first
// (`finish_cleanup`): the next save's begin, puts and commit, imports, and a package of the project.
void start_cleanup(ActiveSave& save, std::function<void()> clean);

// Waits until the clean-up started last has ended.
void finish_cleanup(ActiveSave& save);

// True when a save of this process stored `key` in `dir`.
bool was_written(ActiveSave& save, const std::string& dir, const std::string& key);

// Success when the session holds exactly `dir` (byte for byte); else "The save was not started: ".
Status ensure_save_started(ActiveSave& save, std::string_view dir);

}  // namespace tp::storage
