#include "src/package/package_project.h"

#include <algorithm>
#include <array>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "src/i18n/messages.h"
#include "src/package/folder_walk.h"
#include "src/package/package_rules.h"
#include "src/package/zip_writer.h"
#include "src/storage/manifest_refs.h"
#include "src/storage/path_rules.h"
#include "src/core/text.h"

namespace tp::package {

namespace fs = std::filesystem;

namespace {

// The packed folders in the order they are packed, each with the program's own spelling of
// its name, which the project file's paths use.
struct PackedFolder {
  std::string_view name;
  std::string_view spelling;
};
constexpr std::array<PackedFolder, 6> kPackedFolders = {{{"Pages", "Pages"},
                                                         {"Refs", "Refs"},
                                                         {"Audio", "Audio"},
                                                         {"pages", "Pages"},
                                                         {"refs", "Refs"},
                                                         {"audio", "Audio"}}};

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The pieces of a project-relative path at "/" (and "\"), empty ones included.
std::vector<std::string> split_pieces(std::string_view path) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = path.find_first_of("/\\", start);
    pieces.emplace_back(
        path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return pieces;
    start = end + 1;
  }
}

// What the project file says about its files: the pictures it names (none when it lists
// none) and the spelling its paths give each packed folder.
struct ManifestView {
  std::optional<std::vector<std::string>> pictures;
  std::vector<std::string> sounds;
};

ManifestView read_manifest(int project_file) {
  ManifestView view;
  std::string text;
  std::array<char, 1 << 16> chunk{};
  for (;;) {
    const ssize_t n = ::read(project_file, chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return view;
    if (n == 0) break;
    text.append(chunk.data(), static_cast<std::size_t>(n));
  }
  view.pictures = storage::collect_manifest_paths(text);
  if (const std::optional<nlohmann::json> root = storage::parse_json_text(text); root && root->is_object()) {
    const auto tracks = root->find("audioTracks");
    if (tracks != root->end() && tracks->is_array())
      for (const auto& track : *tracks)
        if (track.is_object() && track.contains("relPath") && track["relPath"].is_string())
          view.sounds.push_back(track["relPath"].get<std::string>());
  }
  return view;
}

// The spelling that the first of `paths` under the folder of `key` gives the folder.
std::optional<std::string> folder_spelling(const std::vector<std::string>& paths, std::string_view key) {
  for (const std::string& path : paths) {
    const std::string first = split_pieces(path).front();
    if (ascii_lower(first) == key) return first;
  }
  return std::nullopt;
}

class Packer {
public:
  Packer(storage::FileSystem& fs, int project, std::string root, struct stat temp)
      : fs_(fs), project_(project), root_(std::move(root)), temp_(temp) {}

  PackageResult result;

  Status start(int fd) {
    auto writer = ZipWriter::start(fd, fs_);
    if (!writer.ok()) return Error{writer.error()};
    writer_ = std::move(writer).value();
    return ok_status();
  }

  Status add_project_file(const std::string& path, const std::string& entry, std::uint64_t size) {
    return add(entry, size, [path](std::error_code& error) {
      // The project file is the one the user chose: its own name may be a link.
      const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      error = fd < 0 ? std::error_code(errno, std::generic_category()) : std::error_code{};
      return fd;
    });
  }

  // Adds every file below the folder `parts` (relative to the project folder), by name.
  Status add_folder(std::vector<std::string>& parts, int dir) {
    std::vector<FolderEntry> entries;
    if (const std::error_code error = list_folder(dir, entries)) return Error{error.message()};
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    for (const FolderEntry& entry : entries) {
      if (!is_utf8(entry.name)) continue;
      parts.push_back(entry.name);
      Status added = ok_status();
      if (S_ISDIR(entry.status.st_mode)) {
        std::error_code error;
        const UniqueFd folder = open_folder(dir, entry.name, error);
        added = folder ? add_folder(parts, folder.get()) : Status(Error{error.message()});
      } else if (S_ISREG(entry.status.st_mode)) {
        added = add_file(parts, entry.status);
      }
      parts.pop_back();
      if (!added.ok()) return added;
    }
    return ok_status();
  }

  // Adds the file that a project-relative path names below the folder `folder`, when there
  // is one: each piece is taken as written when it exists, else in another letter case.
  Status add_reference(const std::string& folder, const std::string& path) {
    std::vector<std::string> pieces = split_pieces(path);
    pieces.front() = folder;
    std::vector<std::string> parts{folder};
    std::error_code error;
    UniqueFd current = open_folder(project_, folder, error);
    for (std::size_t i = 1; current && i < pieces.size(); ++i) {
      const std::optional<FolderEntry> found = find_piece(current.get(), pieces[i]);
      if (!found) return ok_status();
      parts.push_back(found->name);
      if (i + 1 == pieces.size()) {
        if (!S_ISREG(found->status.st_mode) || !seen_.insert(parts).second) return ok_status();
        return add_file(parts, found->status);
      }
      if (!S_ISDIR(found->status.st_mode)) return ok_status();
      current = open_folder(current.get(), found->name, error);
    }
    return ok_status();
  }

  Status finish() { return writer_->finish(); }

private:
  // The entry of `dir` that `piece` names: as written, else the first name in byte order
  // with the same reference key. "", "." and ".." name nothing.
  static std::optional<FolderEntry> find_piece(int dir, const std::string& piece) {
    if (piece.empty() || piece == "." || piece == "..") return std::nullopt;
    FolderEntry exact{piece, {}};
    if (::fstatat(dir, piece.c_str(), &exact.status, AT_SYMLINK_NOFOLLOW) == 0) return exact;
    std::vector<FolderEntry> entries;
    if (list_folder(dir, entries)) return std::nullopt;
    const std::string key = storage::normalize_ref_path(piece);
    std::optional<FolderEntry> best;
    for (FolderEntry& entry : entries)
      if ((!best || entry.name < best->name) && storage::normalize_ref_path(utf8_lossy(entry.name)) == key)
        best = std::move(entry);
    return best;
  }

  Status add_file(const std::vector<std::string>& parts, const struct stat& status) {
    // The archive being written is never packed into itself.
    if (same_file(status, temp_)) return ok_status();
    std::string entry = root_;
    for (const std::string& part : parts) entry += "/" + part;
    return add(entry, static_cast<std::uint64_t>(status.st_size),
               [project = project_, parts](std::error_code& error) {
                 return open_file_below(project, parts, error);
               });
  }

  Status add(const std::string& entry, std::uint64_t size, OpenEntry open) {
    const std::string name = entry.substr(entry.rfind('/') + 1);
    Status added = writer_->add(entry, size, entry_properties(name, size), std::move(open));
    if (!added.ok()) return added;
    result.files += 1;
    result.bytes += size;
    return ok_status();
  }

  storage::FileSystem& fs_;
  int project_;
  std::string root_;
  struct stat temp_;
  std::unique_ptr<ZipWriter> writer_;
  std::set<std::vector<std::string>> seen_;
};

// The name among the packed folders that is packed for each key ("pages", "refs", "audio"):
// the one the project file's paths spell, when it is on disk, else the first on disk in
// packing order. On a file system that tells letter case apart only one is packed.
std::vector<std::string> chosen_folders(const std::vector<FolderEntry>& listing,
                                        const ManifestView& manifest) {
  const auto is_folder = [&](std::string_view name) {
    return std::any_of(listing.begin(), listing.end(),
                       [&](const FolderEntry& e) { return e.name == name && S_ISDIR(e.status.st_mode); });
  };
  std::vector<std::string> chosen;
  for (std::string_view key : {"pages", "refs", "audio"}) {
    const std::vector<std::string>& paths =
        key == "audio" ? manifest.sounds : manifest.pictures.value_or(std::vector<std::string>{});
    std::optional<std::string> spelling = folder_spelling(paths, key);
    std::optional<std::string> pick;
    for (const PackedFolder& folder : kPackedFolders)
      if (ascii_lower(folder.name) == key && is_folder(folder.name) &&
          (!pick || (spelling && folder.name == *spelling)))
        pick = std::string(folder.name);
    if (pick) chosen.push_back(*pick);
  }
  return chosen;
}

// True when writing `out` would replace the project file or put the archive inside a folder
// that is packed.
bool lands_in_project(const fs::path& out, const struct stat& project_file,
                      const std::vector<struct stat>& packed) {
  struct stat status {};
  if (::lstat(out.c_str(), &status) == 0 && same_file(status, project_file)) return true;
  std::error_code error;
  fs::path at = fs::weakly_canonical(fs::absolute(out, error), error);
  if (error) return false;
  while (at.has_relative_path()) {
    at = at.parent_path();
    if (::stat(at.c_str(), &status) != 0) continue;
    for (const struct stat& folder : packed)
      if (same_file(status, folder)) return true;
  }
  return false;
}

void discard_temporary(storage::FileSystem& fs, int& fd, const fs::path& temp) {
  if (fd >= 0) fs.close(fd);
  fd = -1;
  fs.remove(temp);
}

}  // namespace

Outcome<PackageResult> package_project(const std::string& file, const std::string& out,
                                       storage::FileSystem& fs) {
  struct stat file_status {};
  if (::stat(file.c_str(), &file_status) != 0 || !S_ISREG(file_status.st_mode))
    return Error{i18n::text("package.file_not_found", {file})};
  const fs::path file_path(file);
  const fs::path folder = file_path.parent_path();
  if (folder.empty()) return Error{i18n::text("package.no_project_folder")};

  const UniqueFd project(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  std::vector<FolderEntry> listing;
  if (!project) return Error{std::error_code(errno, std::generic_category()).message()};
  if (const std::error_code error = list_folder(project.get(), listing)) return Error{error.message()};
  std::erase_if(listing, [](const FolderEntry& e) { return !is_utf8(e.name); });

  ManifestView manifest;
  if (const UniqueFd text(::open(file.c_str(), O_RDONLY | O_CLOEXEC)); text)
    manifest = read_manifest(text.get());
  const std::vector<std::string> chosen = chosen_folders(listing, manifest);

  std::vector<struct stat> packed;
  for (const std::string& name : chosen) {
    struct stat status {};
    if (::fstatat(project.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) packed.push_back(status);
  }
  if (lands_in_project(out, file_status, packed))
    return Error{i18n::text("package.out_inside_project", {out})};

  const fs::path out_path(out);
  if (out_path.has_parent_path()) {
    std::error_code error;
    fs::create_directories(out_path.parent_path(), error);
    if (error) return Error{error.message()};
  }

  const fs::path temp = temporary_path(out);
  const std::string folder_name = folder.filename().native();
  const std::string root = root_name(folder_name == "." || folder_name == ".." ? std::string() : folder_name);

  int fd = -1;
  if (const std::error_code error = fs.create(temp, fd))
    return Error{i18n::text("package.create_failed", {error.message()})};
  struct stat temp_status {};
  ::fstat(fd, &temp_status);

  Packer packer(fs, project.get(), root, temp_status);
  Status packing = packer.start(fd);
  if (packing.ok())
    packing = packer.add_project_file(file, root + "/" + project_file_entry(file_path.filename().native()),
                                      static_cast<std::uint64_t>(file_status.st_size));
  for (const PackedFolder& entry : kPackedFolders) {
    if (!packing.ok()) break;
    const std::string name(entry.name);
    if (std::find(chosen.begin(), chosen.end(), name) == chosen.end()) continue;
    const std::string key = ascii_lower(name);
    if (manifest.pictures && key != "audio") {
      std::vector<std::pair<std::string, std::string>> refs;  // (reference key, path as written)
      for (const std::string& path : *manifest.pictures) {
        std::string ref = storage::normalize_ref_path(path);
        if (ref.starts_with(key + "/")) refs.emplace_back(std::move(ref), path);
      }
      std::sort(refs.begin(), refs.end());
      for (const auto& [ref, path] : refs) {
        packing = packer.add_reference(name, path);
        if (!packing.ok()) break;
      }
    } else {
      std::error_code error;
      const UniqueFd dir = open_folder(project.get(), name, error);
      std::vector<std::string> parts{name};
      packing = dir ? packer.add_folder(parts, dir.get()) : Status(Error{error.message()});
    }
  }
  if (packing.ok()) packing = packer.finish();
  if (packing.ok()) {
    const std::error_code error = fs.close(fd);
    fd = -1;
    if (error) packing = Error{i18n::text("package.finish_failed", {error.message()})};
  }
  if (!packing.ok()) {
    discard_temporary(fs, fd, temp);
    return Error{packing.error()};
  }
  // One move over the old archive: until it happens, `out` keeps what it held.
  if (const std::error_code error = fs.rename(temp, out_path)) {
    fs.remove(temp);
    return Error{i18n::text("package.save_failed", {error.message()})};
  }
  fs.sync_dir(out_path.has_parent_path() ? out_path.parent_path() : fs::path("."));
  return packer.result;
}

}  // namespace tp::package
