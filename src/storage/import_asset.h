#pragma once
// Copying an imported sound or reference image into a saved project's folder at once.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "src/core/call.h"
#include "src/core/outcome.h"
#include "src/storage/file_system.h"

namespace tp::storage {

// The names a sound import may take for `rel`: `rel` itself, then " (2)" up to " (999)"
// inserted before its last "." (appended when it has none).
std::vector<std::string> import_candidates(const std::string& rel);

// The first candidate of `rel` below `dir` that is free or already holds `bytes` (letter
// case ignored); none when all 999 hold other files.
std::optional<std::string> free_import_name(const std::string& dir, const std::string& rel,
                                            std::span<const std::uint8_t> bytes);

// Stores the payload in the existing project folder `dir`: a sound under "Audio" under a free
// name (or the identical file already there), anything else as a save stores it.
Outcome<std::string> import_asset(const std::string& dir, const std::string& rel, Payload payload,
                                  FileSystem& fs = real_file_system());

}  // namespace tp::storage
