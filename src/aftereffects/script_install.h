#pragma once
// Installing the cut-sync script into each After Effects installation's Scripts folder,
// reporting whether each copy is current, and the elevated relaunch when a folder needs
// administrator rights.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "src/aftereffects/discovery.h"
#include "src/core/outcome.h"
#include "src/core/records.h"
#include "src/storage/file_system.h"

namespace tp::ae {

// The program's own switch for the elevated copy: install the script, open nothing.
inline constexpr std::string_view kInstallOnlySwitch = "--install-ae-scripts";

// How the program runs itself with administrator rights: the platform's (platform::ae_elevator)
// or a test's.
class Elevator {
public:
  virtual ~Elevator() = default;
  // The full path of the program's own executable.
  virtual Outcome<std::filesystem::path> own_executable() = 0;
  // Runs `exe` with the install-only switch elevated and waits for it, without a time limit;
  // its exit code, or none when the elevation tool could not be started.
  virtual std::optional<int> run_install_only(const std::filesystem::path& exe) = 0;
};

// The state of each Scripts folder's copy compared with `expected`, in the same order.
std::vector<AeScriptStatus> ae_script_states(std::span<const AeScriptsDir> dirs, std::string_view expected);

// Creates each folder with its parents and writes the script into it as a fresh file moved
// over the old one; per folder in order, done or the system's error text.
std::vector<Status> write_ae_scripts(std::span<const AeScriptsDir> dirs,
                                     storage::FileSystem& fs = storage::real_file_system());

// The state of every installation found, newest first.
std::vector<AeScriptStatus> ae_script_status();

// Rewrites every installed copy that differs; missing copies stay missing, failures are
// ignored. Answers the state afterwards.
std::vector<AeScriptStatus> refresh_ae_scripts(storage::FileSystem& fs = storage::real_file_system());

// Installs into every installation, elevating once when any folder refused the write.
Outcome<std::vector<AeScriptStatus>>
install_ae_scripts(Elevator& elevator, storage::FileSystem& fs = storage::real_file_system());

// The install-only start: writes into every installation found and drops the results.
void install_ae_scripts_only();

}  // namespace tp::ae
