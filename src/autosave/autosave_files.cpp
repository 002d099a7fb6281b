/*
 * Finds, rotates and deletes the autosave files of one base name, which sit in a fixed subfolder
 * of a given directory and are named "<base>-<digits>.bak". list_autosaves scans that folder for
 * regular files with such names and sorts them newest first by modification time;
 * next_autosave_path, newest_autosave and clear_autosaves all work from that list.
 * next_autosave_path creates the folder, deletes the oldest files down to the kept count, then
 * reuses the oldest remaining file when the count is full or picks the first free numbered name.
 * untitled_autosave_dir places projects with no folder of their own under the platform's roaming
 * app data folder.
 */
#include "src/autosave/autosave_files.h"

#include <algorithm>
#include <cstdio>
#include <sys/stat.h>

#include "src/i18n/messages.h"
#include "src/platform/app_data_dirs.h"
#include "src/storage/path_rules.h"
#include "src/core/text.h"

namespace tp::autosave {

namespace {

// Upper bound of the rotation, which keeps every name made with "%02u" at two digits.
constexpr std::uint32_t kMaxKeep = 99;

// "<base>-<one or more ASCII digits>.bak", compared byte for byte.
bool is_autosave_name(std::string_view name, std::string_view base) {
  constexpr std::string_view kExt = ".bak";
  // The shortest accepted name is base, dash, one digit and ".bak": for base "p" that is 7 bytes,
  // "p-1.bak", so the digit run checked below is never empty.
  if (name.size() < base.size() + 1 + kExt.size() + 1) return false;
  if (name.substr(0, base.size()) != base || name[base.size()] != '-') return false;
  if (name.substr(name.size() - kExt.size()) != kExt) return false;
  const std::string_view digits = name.substr(base.size() + 1, name.size() - base.size() - 1 - kExt.size());
  return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Milliseconds since 1970 of a stat time, the part below a millisecond dropped; 0 before.
std::uint64_t millis_of(const struct timespec& time) {
  // Times before 1970 count as 0, so such files sort as the oldest.
  if (time.tv_sec < 0) return 0;
  // For example, 5 s and 2 500 000 ns give 5002.
  return static_cast<std::uint64_t>(time.tv_sec) * 1000u +
         static_cast<std::uint64_t>(time.tv_nsec) / 1'000'000u;
}

std::filesystem::path folder_of(const std::filesystem::path& dir) { return dir / kAutoSavesFolder; }

}  // namespace

std::vector<AutosaveEntry> list_autosaves(const std::filesystem::path& dir, std::string_view base) {
  std::vector<AutosaveEntry> found;
  std::error_code ec;
  std::filesystem::directory_iterator it(folder_of(dir), ec);
  // A missing or unreadable folder gives an empty list, not an error.
  if (ec) return found;
  for (const std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
    // A failed step stops the scan and keeps what was found so far.
    if (ec) break;
    const std::string name = utf8_lossy(it->path().filename().native());
    if (!is_autosave_name(name, base)) continue;
    // Only the program's own files count: a link under such a name is neither offered nor
    // deleted by the rotation.
    struct stat info {};
    if (::lstat(it->path().c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    found.push_back({(folder_of(dir) / name).string(), millis_of(info.st_mtim)});
  }
  // Newest first, so the oldest file is at the back; files with equal times keep directory order.
  std::stable_sort(found.begin(), found.end(), [](const AutosaveEntry& a, const AutosaveEntry& b) {
    return a.modified_ms > b.modified_ms;
  });
  return found;
}

// For example, 0 becomes 1 and 250 becomes 99.
std::uint32_t autosaves_to_keep(std::uint32_t keep) { return std::clamp<std::uint32_t>(keep, 1, kMaxKeep); }

Outcome<std::string> next_autosave_path(const std::filesystem::path& dir, std::string_view base,
                                        std::uint32_t keep, storage::FileSystem& fs) {
  // The name is checked before any folder is created or file removed.
  if (!storage::is_safe_name(base)) return Error{i18n::text("autosave.invalid_name", {base})};
  std::error_code ec;
  std::filesystem::create_directories(folder_of(dir), ec);
  if (ec) return Error{i18n::text("autosave.create_folder_failed", {ec.message()})};

  std::vector<AutosaveEntry> list = list_autosaves(dir, base);
  const std::uint32_t kept = autosaves_to_keep(keep);
  // A file that cannot be deleted stays on disk but no longer counts.
  while (list.size() > kept) {
    fs.remove(list.back().path);
    list.pop_back();
  }
  // With the count full, the oldest file becomes the target and is overwritten: for keep 3 with
  // -01, -02 and -03 present, the one modified longest ago is returned.
  if (list.size() == kept) return list.back().path;

  auto candidate = [&](std::uint32_t n) {
    char number[16];
    // For example, 1 gives "01" and 12 gives "12".
    std::snprintf(number, sizeof number, "%02u", n);
    return (folder_of(dir) / (std::string(base) + "-" + number + ".bak")).string();
  };
  // The first number whose path does not stat wins: with -01 and -03 present and keep 3, the
  // answer is -02.
  for (std::uint32_t n = 1; n <= kept; ++n) {
    const std::string path = candidate(n);
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return path;
  }
  // Reached when every candidate name exists although fewer than kept files were listed, for
  // example because a link holds one of the names.
  return candidate(1);
}

std::optional<AutosaveEntry> newest_autosave(const std::filesystem::path& dir, std::string_view base) {
  std::vector<AutosaveEntry> list = list_autosaves(dir, base);
  if (list.empty()) return std::nullopt;
  // The front of the list is the newest.
  return std::move(list.front());
}

Status clear_autosaves(const std::filesystem::path& dir, std::string_view base, storage::FileSystem& fs) {
  if (!storage::is_safe_name(base)) return Error{i18n::text("autosave.invalid_name", {base})};
  // Stops at the first failed deletion, by which point newer files are already gone; a missing
  // folder gives success.
  for (const AutosaveEntry& entry : list_autosaves(dir, base))
    if (std::error_code ec = fs.remove(entry.path))
      return Error{i18n::text("autosave.delete_failed", {ec.message()})};
  return ok_status();
}

Outcome<std::string> untitled_autosave_dir(std::string_view identifier) {
  const auto base = platform::roaming_app_data_dir();
  if (!base.ok()) return Error{i18n::text("autosave.data_folder_unavailable", {base.error()})};
  // The identifier is appended as given, as one path component.
  return (base.value() / identifier).string();
}

}  // namespace tp::autosave
