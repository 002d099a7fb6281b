#pragma once
// The command bodies of updates. Each area defines its bodies; only src/app wires them into the
// command table (see src/app/command_entries.h).

#include <optional>
#include <string>

#include "src/core/outcome.h"
#include "src/core/records.h"

namespace tp {
class App;
}  // namespace tp

namespace tp::bodies {

// The offered update, if any.
Outcome<std::optional<UpdateInfo>> check_update(App& app);
// Installs the offered update and restarts; answers only on failure.
Outcome<std::string> install_update(App& app);

}  // namespace tp::bodies
