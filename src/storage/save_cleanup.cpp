#include "src/storage/save_cleanup.h"

#include "src/storage/file_system.h"
#include "src/storage/path_rules.h"
#include "src/storage/save_files.h"
#include "src/core/text.h"

namespace tp::storage {

namespace fs = std::filesystem;

RefKeys build_keep_set(const std::vector<std::string>& keep, const std::vector<std::string>& protect) {
  RefKeys keys;
  keys.reserve(keep.size() + protect.size());
  for (const std::string& rel : keep) keys.insert(normalize_ref_path(rel));
  for (const std::string& rel : protect) keys.insert(normalize_ref_path(rel));
  return keys;
}

void clean_unreferenced(const fs::path& folder, const std::string& prefix, const RefKeys& keep_set,
                        bool hash_names_only) {
  if (is_link(folder)) return;
  // Listed first, removed after: the listing stays whole while entries go.
  std::vector<fs::directory_entry> entries;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(*it);

  for (const fs::directory_entry& entry : entries) {
    const std::string name = utf8_lossy(entry.path().filename().native());
    const std::string rel = prefix + "/" + name;
    std::error_code status_error;
    const fs::file_status status = entry.symlink_status(status_error);
    // A link stays, and so does everything it leads to: a page folder linked to storage
    // elsewhere may hold layers the project needs, and files outside are not ours.
    if (status_error || fs::is_symlink(status)) continue;
    if (fs::is_directory(status)) {
      clean_unreferenced(entry.path(), rel, keep_set, hash_names_only);
      std::error_code ignored;
      fs::remove(entry.path(), ignored);  // only succeeds once the folder is empty
      continue;
    }
    bool remove = name.ends_with(".tmp~");
    if (!remove && !keep_set.contains(normalize_ref_path(rel)))
      remove = !hash_names_only || is_content_hash_name(name);
    if (remove) remove_regular_file(entry.path());
  }
}

}  // namespace tp::storage
