#pragma once
// Job logs: one file per export, packaging or hand-off job, in the project's "Logs" folder or,
// without a project folder, in the log folder; only the newest of them stay.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "src/core/outcome.h"

namespace tp {
struct AppContext;
}

namespace tp::logs {

// How many "export_*.log" files a job-log folder keeps.
inline constexpr std::size_t kJobLogsKept = 50;

// True for a name a job log may have: a safe file name longer than 3 bytes that ends in
// ".log" (letter case counts).
bool is_job_log_name(std::string_view name);

// Removes the "export_*.log" files of `folder` with the smallest names (the job runner's
// names sort by their time stamp) until `keep` remain. Names that are not valid UTF-8 and
// entries that cannot be read are left alone; failures to list or remove are ignored.
void prune_job_logs(const std::filesystem::path& folder, std::size_t keep = kJobLogsKept);

// Writes `text` as the whole of the job log `file_name` in "Logs" of `project_dir` (the
// current project folder, when one is open) or else in the log folder, then prunes that
// folder. Answers the written file's full path.
Outcome<std::string> write_export_log(const AppContext& app,
                                      const std::optional<std::filesystem::path>& project_dir,
                                      std::string_view file_name, std::string_view text);

}  // namespace tp::logs
