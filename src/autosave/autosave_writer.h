#pragma once
// Writing an autosave file as a stream that the page fills call by call: the head, one file
// entry per call, then the manifest. The stream is written under "<final>.tmp" and moved to
// its final name only once it is whole and flushed, so a file under a ".bak" name is always
// complete.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "src/autosave/buffered_file.h"
#include "src/core/outcome.h"
#include "src/storage/file_system.h"

namespace tp::autosave {

// Appended to the final path to name the file while it is written; never listed as an
// autosave, since it does not end in ".bak".
inline constexpr std::string_view autosave_temp_suffix = ".tmp";

// One autosave being written.
struct AutosaveStream {
  std::filesystem::path final_path;
  std::filesystem::path temp_path;
  BufferedFile file;
  std::uint64_t entries = 0;  // decides whether a "," precedes the next entry
  storage::FileSystem* fs = nullptr;
};

// The slot of the autosave being written: at most one at a time (the application's state owns
// the one the commands use).
struct AutosaveWriter {
  std::mutex mutex;
  std::optional<AutosaveStream> stream;
};

// Drops any open stream, checks `head`, picks and rotates the file as next_autosave_path
// does, and starts writing under the temporary name; answers the final path.
Outcome<std::string> autosave_begin(AutosaveWriter& writer, const std::filesystem::path& dir,
                                    std::string_view base, std::uint32_t keep, std::string_view head,
                                    storage::FileSystem& fs = storage::real_file_system());

// Appends one entry. The path (strict rule) and the Base64 alphabet are checked before the
// slot is looked at, and leave the stream as it was; a failed write ends the stream and
// deletes its temporary file.
Status append_autosave_entry(AutosaveWriter& writer, std::string_view rel_path, std::string_view base64_text);

// Appends `bytes` as the entry `rel_path`.
Status autosave_put_bytes(AutosaveWriter& writer, std::string_view rel_path,
                          std::span<const std::uint8_t> bytes);

// Appends the file `rel_path` of the project folder `dir` (lenient rule before reading).
Status autosave_put_ref(AutosaveWriter& writer, const std::filesystem::path& dir, std::string_view rel_path);

// Writes the manifest and the end of the file, flushes it and moves it over the final path
// in one attempt; answers the final path. The slot is empty afterwards, whatever happens.
Outcome<std::string> autosave_end(AutosaveWriter& writer, std::string_view manifest);

// Closes the open stream, if any, and deletes its temporary file; never fails.
void autosave_abort(AutosaveWriter& writer);

}  // namespace tp::autosave
