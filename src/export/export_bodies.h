#pragma once
// The command bodies of the export files. Each area defines its bodies; only src/app wires them
// into the command table (see src/app/command_entries.h).

#include <string>
#include <vector>

#include "src/core/call.h"
#include "src/core/outcome.h"
#include "src/core/records.h"

namespace tp::bodies {

// Writes exported bytes to `path` (the payload already checked to be raw bytes).
Status write_binary_bytes(std::string path, Bytes bytes);
// Writes a batch of Base64 files below `dir`.
Status write_files_to_dir(std::string dir, std::vector<FileEntry> files);
// A system font file as Base64 text.
Outcome<std::string> read_system_font(std::string name);

}  // namespace tp::bodies
