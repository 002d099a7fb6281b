#pragma once
// The program's per-user log folder, which holds the error log and, without a project
// folder, the job logs.

#include <filesystem>
#include <string>
#include <system_error>

#include "src/core/outcome.h"

namespace tp {
struct AppContext;
}

namespace tp::logs {

// The local application data, the application identifier, then "logs"; the localised
// "Cannot get the log folder: " and the cause when the base folder is unknown. Not created.
Outcome<std::filesystem::path> app_log_dir(const AppContext& app);

// Creates `folder` with its parents; the system's text when that fails.
Status create_folder(const std::filesystem::path& folder);

// Writes `bytes` as the whole content of `file` (mode "wb") or at its end (mode "ab"), in
// one write; the system's text when opening, writing or closing fails.
Status write_file(const std::filesystem::path& file, std::string_view bytes, const char* mode);

}  // namespace tp::logs
