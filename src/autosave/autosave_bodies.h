#pragma once
// The command bodies of autosaves. Each area defines its bodies; only src/app wires them into the
// command table (see src/app/command_entries.h).

#include <cstdint>
#include <optional>
#include <string>

#include "src/core/call.h"
#include "src/core/outcome.h"
#include "src/autosave/autosave_reader.h"
#include "src/autosave/autosave_writer.h"
#include "src/core/records.h"
#include "src/storage/file_system.h"

namespace tp {
class App;
}  // namespace tp

namespace tp::bodies {

// The folder of autosaves of never-saved projects.
Outcome<std::string> untitled_autosave_dir(App& app);
// The newest autosave of `base`, if any.
std::optional<AutosaveEntry> newest_autosave(std::string dir, std::string base);
// The path the next autosave of `base` takes, rotating old ones.
Outcome<std::string> next_autosave_path(std::string dir, std::string base, std::uint32_t keep);
// Deletes every autosave of `base`.
Status clear_autosaves(std::string dir, std::string base);
// Forgets the autosave opened for reading.
void autosave_close(autosave::AutosaveReader& reader);
// Starts writing an autosave; answers its final path.
Outcome<std::string> autosave_begin(autosave::AutosaveWriter& writer, storage::FileSystem& files,
                                    std::string dir, std::string base, std::uint32_t keep, std::string head);
// Appends a project file to the open autosave.
Status autosave_put_ref(autosave::AutosaveWriter& writer, std::string dir, std::string rel_path);
// Appends bytes to the open autosave.
Status autosave_put_bytes(autosave::AutosaveWriter& writer, std::string rel_path, Bytes bytes);
// Finishes the open autosave; answers its path.
Outcome<std::string> autosave_end(autosave::AutosaveWriter& writer, std::string manifest);
// Drops the open autosave.
void autosave_abort(autosave::AutosaveWriter& writer);
// Opens an autosave for reading.
Outcome<OpenedAutosave> autosave_open(autosave::AutosaveReader& reader, std::string path);
// Reads one file of the autosave opened last.
Outcome<Bytes> autosave_read_file(autosave::AutosaveReader& reader, std::string path, std::string rel_path);

}  // namespace tp::bodies
