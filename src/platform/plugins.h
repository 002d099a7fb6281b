#pragma once
// The platform's plug-ins that the host registers while it assembles the application.

#include "src/platform/host.h"

namespace tp {

// The URL and file opener: "open_url" (addresses the access tables' opener scope allows,
// opened by the system's default handler) and "reveal_item_in_dir" (the file manager).
Plugin opener_plugin();

// Process control: "exit" {code} and "restart".
Plugin process_plugin();

// "browser-keys": switches the web views' own browser keys off as each web view is ready.
Plugin browser_keys_plugin();

}  // namespace tp
