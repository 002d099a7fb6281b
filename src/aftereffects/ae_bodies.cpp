// The command bodies of the After Effects hand-off.

#include "src/aftereffects/ae_bodies.h"
#include "src/aftereffects/discovery.h"
#include "src/aftereffects/launch.h"
#include "src/aftereffects/script_install.h"
#include "src/platform/aftereffects_system.h"

namespace tp::bodies {

// Each body forwards to tp::ae. The platform's implementations are passed in wherever the ae
// function needs a system or an elevator.
std::vector<AeInstall> after_effects_versions() { return ae::after_effects_versions(); }
std::vector<AeScriptStatus> ae_script_status() { return ae::ae_script_status(); }
Outcome<std::vector<AeScriptStatus>> install_ae_scripts() {
  // Elevation, when the direct writes fail, goes through the platform's elevator.
  return ae::install_ae_scripts(platform::ae_elevator());
}
std::vector<AeScriptStatus> refresh_ae_scripts() { return ae::refresh_ae_scripts(); }
Outcome<std::string> launch_after_effects(std::string script, std::optional<std::uint32_t> year) {
  // script is handed on unchanged as the path that ae::launch_after_effects checks.
  return ae::launch_after_effects(script, year, platform::ae_system());
}

}  // namespace tp::bodies
