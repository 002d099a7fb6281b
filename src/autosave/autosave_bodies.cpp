// The command bodies of the autosave area, kept apart from its library so that only the
// program's command table (src/app) links them.

#include "config/app_context.h"
#include "src/autosave/autosave_bodies.h"
#include "src/autosave/autosave_files.h"
#include "src/autosave/autosave_reader.h"
#include "src/autosave/autosave_writer.h"
#include "src/platform/app.h"
#include "src/storage/file_system.h"

namespace tp::bodies {

using storage::StepKind;

// The folder is derived from the identifier in the app's context; failure to find the platform
// data folder comes back as the Outcome's error.
Outcome<std::string> untitled_autosave_dir(App& app) {
  return autosave::untitled_autosave_dir(app.context().identifier);
}

std::optional<AutosaveEntry> newest_autosave(std::string dir, std::string base) {
  return autosave::newest_autosave(dir, base);
}

// keep is passed on as given, without clamping here.
Outcome<std::string> next_autosave_path(std::string dir, std::string base, std::uint32_t keep) {
  return autosave::next_autosave_path(dir, base, keep);
}

Status clear_autosaves(std::string dir, std::string base) { return autosave::clear_autosaves(dir, base); }

void autosave_close(autosave::AutosaveReader& reader) { autosave::autosave_close(reader); }

Outcome<std::string> autosave_begin(autosave::AutosaveWriter& writer, storage::FileSystem& files,
                                    std::string dir, std::string base, std::uint32_t keep, std::string head) {
  // The result is held so that storage::test_step runs after the begin, on success and failure
  // alike, before the result is returned; in the inner call, `files` comes last.
  Outcome<std::string> begun = autosave::autosave_begin(writer, dir, base, keep, head, files);
  storage::test_step(StepKind::autosave, "autosave_begin");
  return begun;
}

Status autosave_put_ref(autosave::AutosaveWriter& writer, std::string dir, std::string rel_path) {
  Status put = autosave::autosave_put_ref(writer, dir, rel_path);
  // The step name carries rel_path, so each put of an autosave with several files is told apart;
  // the byte puts below follow the same call, step, return order.
  storage::test_step(StepKind::autosave, "autosave_put_ref " + rel_path);
  return put;
}

Status autosave_put_bytes(autosave::AutosaveWriter& writer, std::string rel_path, Bytes bytes) {
  Status put = autosave::autosave_put_bytes(writer, rel_path, bytes);
  storage::test_step(StepKind::autosave, "autosave_put_bytes " + rel_path);
  return put;
}

Outcome<std::string> autosave_end(autosave::AutosaveWriter& writer, std::string manifest) {
  Outcome<std::string> ended = autosave::autosave_end(writer, manifest);
  // The step runs after autosave::autosave_end returns, whatever it answered.
  storage::test_step(StepKind::autosave, "autosave_end");
  return ended;
}

// Unlike begin, the puts and end, aborting, closing and the reading bodies below call no test
// step.
void autosave_abort(autosave::AutosaveWriter& writer) { autosave::autosave_abort(writer); }

Outcome<OpenedAutosave> autosave_open(autosave::AutosaveReader& reader, std::string path) {
  return autosave::autosave_open(reader, path);
}

Outcome<Bytes> autosave_read_file(autosave::AutosaveReader& reader, std::string path, std::string rel_path) {
  return autosave::autosave_read_file(reader, path, rel_path);
}

}  // namespace tp::bodies
