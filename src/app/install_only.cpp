/*
 * Forwards the install-only mode to the After Effects script installer.
 */
#include "src/app/install_only.h"

#include "src/aftereffects/script_install.h"

namespace tp {

void install_ae_scripts_only() { ae::install_ae_scripts_only(); }

}  // namespace tp
