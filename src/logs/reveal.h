#pragma once
// Showing a path, or the error log, in the desktop's file manager.

#include <string_view>

#include "src/core/outcome.h"
#include "src/platform/reveal.h"

namespace tp {
struct AppContext;
}

namespace tp::logs {

// Shows `path` through `revealer`: a file selected in its folder, a folder opened. A path
// that cannot be examined answers the localised "Not found: " and the path. The path is
// made absolute first, so a name that begins with "-" stays a path.
Status reveal_path(std::string_view path, platform::Revealer& revealer);

// Shows "error.log" selected in the log folder, which it creates, or the folder itself
// while there is no log yet.
Status reveal_error_log(const AppContext& app, platform::Revealer& revealer);

}  // namespace tp::logs
