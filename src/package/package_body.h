#pragma once
// The command body of project packaging (run on the blocking pool). Each area defines its bodies;
// only src/app wires them into the command table (see src/app/command_entries.h).

#include <string>

#include "src/core/outcome.h"
#include "src/core/records.h"

namespace tp::bodies {

// Packs the project of `file` into the zip `out`.
Outcome<PackageResult> package_project(std::string file, std::string out);

}  // namespace tp::bodies
