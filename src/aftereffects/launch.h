#pragma once
// Running the launcher script in After Effects: pick the installation, start After Effects
// when no window of it shows a project, reach it with a ping script, then hand it the
// launcher with "-r".

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "src/core/outcome.h"

namespace tp::ae {

// The launcher that `launch_after_effects` accepts, by exact file name.
inline constexpr std::string_view kRunScriptName = "Tessaplan_Run.jsx";

// What launching needs of the system: the process list, starting After Effects, time and
// the temporary-files folder: the platform's (platform::ae_system), or in tests a fake After
// Effects in virtual time.
class AeSystem {
public:
  virtual ~AeSystem() = default;
  // Whether an After Effects process shows its main window with a project.
  virtual bool has_open_project() = 0;
  // Starts `exe` with `args` without waiting for it (it is reaped when it ends).
  virtual std::error_code start(const std::filesystem::path& exe, const std::vector<std::string>& args) = 0;
  virtual std::chrono::steady_clock::time_point now() = 0;
  virtual void sleep_for(std::chrono::milliseconds duration) = 0;
  // The user's temporary-files folder.
  virtual std::filesystem::path temp_dir() = 0;
};

// The one-line ping script that writes "ok" into `pong`: BOM, the script, CR LF.
std::string ping_script(const std::filesystem::path& pong);

// Makes sure After Effects at `exe` runs and answers scripts; done, or one error text.
Status ensure_after_effects_ready(const std::filesystem::path& exe, AeSystem& system);

// The command: checks `script`, picks the installation of `year` (else the newest), makes it
// ready and runs the script in it; answers the chosen program's path.
Outcome<std::string> launch_after_effects(const std::string& script, std::optional<std::uint32_t> year,
                                          AeSystem& system);

}  // namespace tp::ae
