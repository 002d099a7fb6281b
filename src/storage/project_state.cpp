/*
 * Keeps the mutex-guarded folder of the open project and answers small file-system questions
 * through `stat`, which follows links. `set_project_dir` stores a folder unchecked.
 * `current_project_dir` copies it under the lock and then checks outside the lock that it is still
 * a folder. `exports_dir` builds on that answer and creates one level below it. The rest picks a
 * start-up file from the arguments, reports whether a path exists and when it last changed, and
 * creates the default projects folder under Documents.
 */
#include "src/storage/project_state.h"

#include <cerrno>

#include <sys/stat.h>

#include "src/i18n/messages.h"
#include "src/platform/user_dirs.h"
#include "src/core/text.h"

namespace tp::storage {

namespace {

// Reads the metadata of `path`, links followed; false for any failure, and for a path text
// holding a NUL, which the system would silently cut short.
bool stat_path(std::string_view path, struct stat& info) {
  if (path.find('\0') != std::string_view::npos) return false;
  return ::stat(std::string(path).c_str(), &info) == 0;
}

}  // namespace

void set_project_dir(ProjectDir& state, std::optional<std::string> dir) {
  std::optional<std::filesystem::path> value;
  // The path is built before the lock is taken, so the lock covers only the assignment.
  if (dir) value = std::filesystem::path(std::move(*dir));
  const std::lock_guard lock(state.mutex);
  state.dir = std::move(value);
}

std::optional<std::filesystem::path> current_project_dir(const ProjectDir& state) {
  std::optional<std::filesystem::path> dir;
  {
    const std::lock_guard lock(state.mutex);
    // Only the copy is made under the lock; the `stat` below runs without it, so a slow file
    // system never blocks `set_project_dir`.
    dir = state.dir;
  }
  struct stat info {};
  // A stored file, a missing path or a link to a file all give none; a link to a folder counts as
  // a folder.
  if (!dir || !stat_path(dir->native(), info) || !S_ISDIR(info.st_mode)) return std::nullopt;
  return dir;
}

std::optional<std::filesystem::path> exports_dir(const ProjectDir& state) {
  const std::optional<std::filesystem::path> project = current_project_dir(state);
  if (!project) return std::nullopt;
  // One level only: a project folder removed a moment ago must not come back.
  std::filesystem::path exports = *project / "Exports";
  // Only the last level is created, so a removed project folder stays removed.
  if (::mkdir(exports.c_str(), 0777) == 0) return exports;
  struct stat info {};
  // `errno` is tested before `stat_path` can change it. `EEXIST` plus a folder, or a link to one,
  // is accepted; a file named "Exports" gives none.
  if (errno == EEXIST && stat_path(exports.native(), info) && S_ISDIR(info.st_mode)) return exports;
  return std::nullopt;
}

bool is_startup_candidate(std::string_view argument) {
  // Empty and non-UTF-8 text are rejected before any file-system call is made.
  if (argument.empty() || !is_utf8(argument)) return false;
  // Plain suffix tests: "myproject.json" and a bare ".bak" both qualify.
  if (!ends_with_ignoring_ascii_case(argument, ".tspl") && !ends_with_ignoring_ascii_case(argument, ".bak") &&
      !ends_with_ignoring_ascii_case(argument, "project.json"))
    return false;
  struct stat info {};
  // `stat` follows links: a link to a file passes, while a link to a folder or a dangling link
  // fails.
  return stat_path(argument, info) && !S_ISDIR(info.st_mode);
}

std::optional<std::string> startup_file(std::span<const std::string> args) {
  // Starts at index 1 to skip the program's own path; with no arguments, or only that path, the
  // answer is none.
  for (std::size_t i = 1; i < args.size(); ++i)
    if (is_startup_candidate(args[i])) return args[i];
  return std::nullopt;
}

bool path_exists(std::string_view path) {
  struct stat info {};
  return stat_path(path, info);
}

std::optional<std::uint64_t> file_modified_ms(std::string_view path) {
  struct stat info {};
  if (!stat_path(path, info)) return std::nullopt;
  // Seconds before 1970 are negative; the nanoseconds are always 0..999,999,999.
  if (info.st_mtim.tv_sec < 0) return std::nullopt;
  // Whole seconds times 1000, plus nanoseconds cut to milliseconds: 1 s and 500,000,000 ns give
  // 1000 + 500 = 1500.
  return static_cast<std::uint64_t>(info.st_mtim.tv_sec) * 1000u +
         static_cast<std::uint64_t>(info.st_mtim.tv_nsec) / 1'000'000u;
}

Outcome<std::string> default_projects_dir(const Outcome<std::filesystem::path>& documents) {
  // The localised lead-in is combined with the platform's own cause.
  if (!documents.ok()) return Error{i18n::text("paths.documents_unavailable", {documents.error()})};
  const std::filesystem::path folder = documents.value() / "Tessaplan Projects";
  std::error_code ec;
  // An existing folder is not an error, and the `error_code` form returns failures instead of
  // throwing them; a file in the path is one such failure.
  std::filesystem::create_directories(folder, ec);
  if (ec) return Error{i18n::text("paths.create_folder_failed", {ec.message()})};
  return utf8_lossy(folder.native());
}

Outcome<std::string> default_projects_dir() { return default_projects_dir(platform::user_documents_dir()); }

}  // namespace tp::storage
