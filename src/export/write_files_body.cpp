// The command body of `write_files_to_dir`, kept apart from the export library so that the
// command layer links it once its placeholder is gone.

#include "src/commands/bodies.h"
#include "src/export/write_files.h"

namespace tp::bodies {

Status write_files_to_dir(std::string dir, std::vector<FileEntry> files) {
  return exports::write_files_to_dir(dir, files);
}

}  // namespace tp::bodies
