/*
 * Writes a job's log as a whole file and keeps each job-log folder down to the newest export logs.
 * Writing checks the name and picks the project's Logs folder or the per-user log folder. It then
 * creates that folder, writes the file and prunes the folder by name order.
 */
#include "src/logs/job_log.h"

#include <algorithm>
#include <vector>

#include "src/i18n/messages.h"
#include "src/logs/log_folder.h"
#include "src/storage/path_rules.h"
#include "src/core/text.h"

namespace tp::logs {

bool is_job_log_name(std::string_view name) {
  return storage::is_safe_name(name) && name.size() > 3 && name.ends_with(".log");
}

void prune_job_logs(const std::filesystem::path& folder, std::size_t keep) {
  std::error_code ec;
  std::filesystem::directory_iterator entries(folder, ec);
  if (ec) return;
  std::vector<std::string> names;
  for (; entries != std::filesystem::directory_iterator(); entries.increment(ec)) {
    if (ec) break;
    std::string name = entries->path().filename().string();
    // Only names with the exact "export_" prefix and ".log" suffix take part. Names that are not
    // valid UTF-8 are never counted or removed.
    if (is_utf8(name) && name.starts_with("export_") && name.ends_with(".log"))
      names.push_back(std::move(name));
  }
  if (names.size() <= keep) return;
  // std::string compares by unsigned bytes, the order of the names' UTF-8 bytes.
  std::sort(names.begin(), names.end());
  // With 51 names and keep 50, only the smallest in byte order goes. Each failed remove is
  // ignored.
  for (std::size_t i = 0; i < names.size() - keep; ++i) std::filesystem::remove(folder / names[i], ec);
}

Outcome<std::string> write_export_log(const AppContext& app,
                                      const std::optional<std::filesystem::path>& project_dir,
                                      std::string_view file_name, std::string_view text) {
  if (!is_job_log_name(file_name)) return Error{i18n::text("log.invalid_name", {file_name})};

  std::filesystem::path folder;
  if (project_dir) {
    folder = *project_dir / "Logs";
  } else {
    const auto log_dir = app_log_dir(app);
    if (!log_dir.ok()) return Error{log_dir.error()};
    folder = log_dir.value();
  }
  if (const auto created = create_folder(folder); !created.ok())
    return Error{i18n::text("log.create_folder_failed", {created.error()})};

  const std::filesystem::path file = folder / file_name;
  if (const auto written = write_file(file, text, "wb"); !written.ok())
    return Error{i18n::text("log.write_failed", {written.error()})};
  // Pruning follows the write, so the new file is removed when it sorts among the oldest, yet its
  // path is still answered.
  prune_job_logs(folder);
  return file.string();
}

}  // namespace tp::logs
