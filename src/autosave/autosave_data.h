#pragma once
// Reading an autosave file back from the whole file held in memory, strictly (no byte-order
// mark, nothing but white space after the value, at most 128 levels, no repeated member
// that the reader recognises), into the four fields the host needs.

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "src/core/outcome.h"
#include "src/core/records.h"

namespace tp::autosave {

// What the host reads from an autosave file; absent members keep these defaults.
struct AutosaveData {
  std::string kind;
  std::optional<std::string> project_file;
  std::string manifest;
  std::vector<FileEntry> files;
};

// How reading a file failed: it could not be opened, or its content is no autosave.
struct AutosaveReadError {
  enum class Step { open, parse } step;
  std::string description;  // the system's text, or the fault with its line and column
};

// Reads the file at `path`, mapped into memory (or read whole when it cannot be mapped) and
// released before returning. The file is an object with the members kind, projectFile,
// manifest and files (others ignored), or an array of those four in that order; each file
// entry is {relPath, base64} or [relPath, base64].
std::variant<AutosaveData, AutosaveReadError> read_autosave_file(const std::filesystem::path& path);

}  // namespace tp::autosave
