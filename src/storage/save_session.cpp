/*
 * Keeps one save session's shared state behind save.mutex: the open folder, the files this process
 * wrote into one folder, the folders still waiting for a flush, the last committed manifest text
 * with its scan, and the clean-up running in the background. Each function holds the lock only for
 * its own read or write.
 */
#include "src/storage/save_session.h"

#include <utility>

#include "src/i18n/messages.h"

namespace tp::storage {

void open_save(ActiveSave& save, std::string dir) {
  const std::lock_guard lock(save.mutex);
  save.dir = std::move(dir);
}

void close_save(ActiveSave& save) {
  const std::lock_guard lock(save.mutex);
  save.dir.reset();
}

void note_written(ActiveSave& save, const std::string& dir, std::string key) {
  const std::lock_guard lock(save.mutex);
  // Written keys belong to a single folder; a write into another folder drops the earlier set, so
  // was_written only answers for the latest folder.
  if (save.written_dir != dir) {
    save.written.clear();
    save.written_dir = dir;
  }
  save.written.insert(std::move(key));
}

void note_unflushed(ActiveSave& save, std::filesystem::path folder) {
  const std::lock_guard lock(save.mutex);
  save.unflushed.insert(std::move(folder));
}

std::set<std::filesystem::path> take_unflushed(ActiveSave& save) {
  const std::lock_guard lock(save.mutex);
  // Exchanging with an empty set hands each pending folder to one caller; folders noted afterwards
  // start a new set.
  return std::exchange(save.unflushed, {});
}

void note_committed(ActiveSave& save, std::shared_ptr<const std::string> text, ManifestScan scan) {
  const std::lock_guard lock(save.mutex);
  save.committed_text = std::move(text);
  save.committed_scan = std::move(scan);
}

std::optional<ManifestScan> committed_scan_of(ActiveSave& save, std::string_view text) {
  const std::lock_guard lock(save.mutex);
  // The scan is reused only when the text equals the last committed text exactly, so any change,
  // even one of the same length, gives nullopt.
  if (!save.committed_text || *save.committed_text != text) return std::nullopt;
  return save.committed_scan;
}

void start_cleanup(ActiveSave& save, std::function<void()> clean) {
  // Waits for the clean-up stored earlier first, so that the new one starts only after the earlier
  // one has ended.
  finish_cleanup(save);
  std::shared_future<void> cleaning = std::async(std::launch::async, std::move(clean)).share();
  const std::lock_guard lock(save.mutex);
  save.cleaning = std::move(cleaning);
}

void finish_cleanup(ActiveSave& save) {
  std::shared_future<void> cleaning;
  {
    const std::lock_guard lock(save.mutex);
    // Copies the future under the lock and waits outside it, so the clean-up can call the
    // functions here that take save.mutex.
    cleaning = save.cleaning;
  }
  if (cleaning.valid()) cleaning.wait();
}

bool was_written(ActiveSave& save, const std::string& dir, const std::string& key) {
  const std::lock_guard lock(save.mutex);
  return save.written_dir == dir && save.written.contains(key);
}

Status ensure_save_started(ActiveSave& save, std::string_view dir) {
  bool started = false;
  {
    const std::lock_guard lock(save.mutex);
    // Compares the folders as exact text, so "Film" and "Film/" are different folders.
    started = save.dir && *save.dir == dir;
  }
  if (!started) return Error{i18n::text("save.not_started", {dir})};
  return ok_status();
}

}  // namespace tp::storage
