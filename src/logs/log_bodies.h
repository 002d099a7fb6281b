#pragma once
// The command bodies of the error log and the job logs. Each area defines its bodies; only
// src/app wires them into the command table (see src/app/command_entries.h).

#include <string>

#include "src/core/outcome.h"
#include "src/storage/project_state.h"

namespace tp {
class App;
}  // namespace tp

namespace tp::bodies {

// Writes a job log and answers its path.
Outcome<std::string> write_export_log(App& app, const ProjectDir& project_dir, std::string file_name,
                                      std::string text);
// Shows a path in the file manager without waiting.
Status reveal_path(std::string path);
// Shows the error log in the file manager without waiting.
Status reveal_error_log(App& app);
// Appends one entry to the error log.
Status append_error_log(App& app, std::string text);

}  // namespace tp::bodies
