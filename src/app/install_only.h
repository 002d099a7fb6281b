#pragma once
// The install-only mode: write the cut-sync script into every After Effects installation
// found, and nothing else (no window, no event loop, no single-instance guard).

namespace tp {

// Installs the script everywhere it can; failures of single installations are dropped, as the
// caller (the elevated relaunch) reads the installation status itself.
void install_ae_scripts_only();

}  // namespace tp
