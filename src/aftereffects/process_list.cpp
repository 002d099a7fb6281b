/*
 * Scans a proc-style directory for a process whose command line names the After Effects program
 * file. Only the first two arguments of each numeric entry are checked, and any listing error
 * answers false.
 */
#include "src/aftereffects/process_list.h"

#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "src/aftereffects/discovery.h"

namespace tp::ae {

namespace fs = std::filesystem;

namespace {

bool names_after_effects(std::string_view arg) {
  // Both "/" and "\" count as separators, so Unix and Windows style paths both reduce to their
  // file name.
  const std::size_t cut = arg.find_last_of("/\\");
  return (cut == std::string_view::npos ? arg : arg.substr(cut + 1)) == kAfterFxName;
}

}  // namespace

bool process_table_shows_after_effects(const fs::path& proc_root) {
  std::error_code ec;
  fs::directory_iterator it(proc_root, ec);
  if (ec) return false;
  for (fs::directory_iterator end; it != end; it.increment(ec)) {
    // An error partway through the listing answers false, even if After Effects might appear
    // later.
    if (ec) return false;
    const std::string pid = it->path().filename().native();
    // Only all-digit entry names are processes; other entries are skipped.
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    // A cmdline that cannot be read yields an empty string, so that process is passed over.
    std::ifstream in(it->path() / "cmdline", std::ios::binary);
    const std::string cmdline((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t start = 0;
    // The arguments are NUL-separated. At most the first two are checked, and a missing second one
    // ends the loop.
    for (int arg = 0; arg < 2 && start < cmdline.size(); ++arg) {
      std::size_t stop = cmdline.find('\0', start);
      if (stop == std::string::npos) stop = cmdline.size();
      if (names_after_effects(std::string_view(cmdline).substr(start, stop - start))) return true;
      start = stop + 1;
    }
  }
  return false;
}

}  // namespace tp::ae
