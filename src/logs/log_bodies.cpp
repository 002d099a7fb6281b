// The command bodies of the error log, the job logs and showing files in the file manager.

#include "config/app_context.h"
#include "src/logs/log_bodies.h"
#include "src/platform/app.h"
#include "src/logs/error_log.h"
#include "src/logs/job_log.h"
#include "src/logs/reveal.h"
#include "src/platform/reveal.h"
#include "src/storage/project_state.h"

namespace tp::bodies {

Outcome<std::string> write_export_log(App& app, const ProjectDir& project_dir, std::string file_name,
                                      std::string text) {
  return logs::write_export_log(app.context(), storage::current_project_dir(project_dir), file_name, text);
}

Status reveal_path(std::string path) { return logs::reveal_path(path, platform::file_manager()); }

Status reveal_error_log(App& app) { return logs::reveal_error_log(app.context(), platform::file_manager()); }

Status append_error_log(App& app, std::string text) { return logs::append_error_log(app.context(), text); }

}  // namespace tp::bodies
