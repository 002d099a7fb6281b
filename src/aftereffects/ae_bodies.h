#pragma once
// The command bodies of the After Effects hand-off. Each area defines its bodies; only src/app
// wires them into the command table (see src/app/command_entries.h).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "src/core/outcome.h"
#include "src/core/records.h"

namespace tp::bodies {

// The After Effects installations, newest first.
std::vector<AeInstall> after_effects_versions();
// The cut-sync script's state in each installation.
std::vector<AeScriptStatus> ae_script_status();
// Installs the cut-sync script into every installation.
Outcome<std::vector<AeScriptStatus>> install_ae_scripts();
// Rewrites outdated cut-sync scripts; write errors are ignored.
std::vector<AeScriptStatus> refresh_ae_scripts();
// Runs the launcher script in After Effects; answers the program used.
Outcome<std::string> launch_after_effects(std::string script, std::optional<std::uint32_t> year);

}  // namespace tp::bodies
