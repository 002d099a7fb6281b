/*
 * Picks the project file that a second launch hands to the running instance, and sends it to
 * window main after bringing that window forward.
 */
#include "src/app/second_start.h"

#include <filesystem>

#include "src/storage/project_state.h"

namespace tp {

std::optional<std::string> second_start_file(std::span<const std::string> args,
                                             std::string_view working_dir) {
  // Index 0 is the program path, so the scan starts at 1, and empty arguments are skipped.
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.empty()) continue;
    const std::filesystem::path given(arg);
    // A relative argument is joined to working_dir, e.g. "a.tspl" in "/w" gives "/w/a.tspl"; with
    // an empty working_dir it passes unchanged.
    const std::string resolved = given.is_absolute() || working_dir.empty()
                                     ? arg
                                     : (std::filesystem::path(working_dir) / given).string();
    if (storage::is_startup_candidate(resolved)) return resolved;
  }
  return std::nullopt;
}

void on_second_start(App& app, std::span<const std::string> args, std::string_view working_dir) {
  app.present_window("main");
  const std::optional<std::string> file = second_start_file(args, working_dir);
  app.emit_to("main", "app:second-instance", file ? nlohmann::json(*file) : nlohmann::json(nullptr));
}

}  // namespace tp
