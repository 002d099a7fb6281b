// The command bodies of the export file commands, kept apart from the export library so that
// only the program's command table (src/app) links them.

#include "src/export/export_bodies.h"
#include "src/export/export_files.h"
#include "src/export/write_files.h"

namespace tp::bodies {

Status write_files_to_dir(std::string dir, std::vector<FileEntry> files) {
  return exports::write_files_to_dir(dir, files);
}

Status write_binary_bytes(std::string path, Bytes bytes) { return exports::write_binary_bytes(path, bytes); }

Outcome<std::string> read_system_font(std::string name) { return exports::read_system_font(name); }

}  // namespace tp::bodies
