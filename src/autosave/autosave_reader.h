#pragma once
// Recovering from an autosave: the file is read whole when it is opened, its stored files
// stay in memory as Base64 text, and each is decoded when the page asks for it.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "src/core/outcome.h"
#include "src/core/records.h"

namespace tp::autosave {

// The autosave opened last: its path as given, and its files by lower-cased relPath.
struct OpenAutosaveFile {
  std::string path;
  std::unordered_map<std::string, std::string> files;
};

// The slot of the autosave opened for reading: at most one at a time.
struct AutosaveReader {
  std::mutex mutex;
  std::optional<OpenAutosaveFile> open;
};

// The key under which a stored file is found: its relPath in full Unicode lower case,
// nothing else changed ("\" stays "\").
std::string autosave_file_key(std::string_view rel_path);

// Reads the ".bak" file at `path` (extension in any ASCII letter case) and keeps its files
// for reading; a failure leaves the autosave opened before as it was.
Outcome<OpenedAutosave> autosave_open(AutosaveReader& reader, std::string_view path);

// The bytes of `rel_path` in the autosave opened last as `path` (compared byte for byte).
Outcome<std::vector<std::uint8_t>> autosave_read_file(AutosaveReader& reader, std::string_view path,
                                                      std::string_view rel_path);

// Forgets the autosave opened last; nothing happens when none is open.
void autosave_close(AutosaveReader& reader);

}  // namespace tp::autosave
