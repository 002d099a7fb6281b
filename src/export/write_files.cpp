/*
 * Validates and writes a batch of Base64 export entries below one folder. write_files_to_dir
 * checks every relative path first, then creates the folder and, entry by entry, decodes, creates
 * the entry's parent folders and hands the bytes to write_whole_file, which drives the given
 * FileSystem until all bytes are written. Paths may use "/" or "\" as separators and are rewritten
 * to "/" before joining.
 */
#include "src/export/write_files.h"

#include <algorithm>
#include <cerrno>
#include <string>

#include "src/core/base64.h"
#include "src/core/text.h"
#include "src/i18n/messages.h"
#include "src/storage/path_rules.h"

namespace tp::exports {

namespace {

bool is_exportable_rel_path(std::string_view rel) {
  // ".." anywhere is refused, so even a name like "cut..png" fails.
  if (rel.empty() || rel.find("..") != std::string_view::npos) return false;
  // A leading separator or any colon refuses rooted and drive-style paths such as "/a.png" or
  // "C:x.png".
  if (rel.front() == '/' || rel.front() == '\\') return false;
  if (rel.find(':') != std::string_view::npos) return false;
  return is_exportable_file(rel);
}

// The target below `dir`: on this system only "/" separates, so "\" is turned into it.
std::filesystem::path target_of(const std::filesystem::path& dir, std::string_view rel) {
  std::string portable(rel);
  // Example: "Pictures\\CUT002.png" below dir becomes dir / "Pictures/CUT002.png".
  std::replace(portable.begin(), portable.end(), '\\', '/');
  return dir / portable;
}

}  // namespace

std::error_code write_whole_file(storage::FileSystem& fs, const std::filesystem::path& path,
                                 std::span<const std::uint8_t> bytes) {
  int fd = -1;
  if (std::error_code ec = fs.create(path, fd)) return ec;
  std::size_t done = 0;
  while (done < bytes.size()) {
    std::size_t written = 0;
    const std::error_code ec = fs.write(fd, bytes.data() + done, bytes.size() - done, written);
    // An interrupted write is retried over the same remaining range.
    if (ec == std::errc::interrupted) continue;
    // A write that reports no error but makes no progress would loop forever, so it counts as an
    // I/O error; the descriptor is closed and the write's error, not the close result, is
    // returned.
    if (ec || written == 0) {
      fs.close(fd);
      return ec ? ec : std::make_error_code(std::errc::io_error);
    }
    done += written;
  }
  // On success the close result is the answer, so a failure to close still fails the file.
  return fs.close(fd);
}

bool is_exportable_file(std::string_view path) {
  // "a.png/b" gives the name "b" and so no extension.
  const std::size_t slash = path.find_last_of("/\\");
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string ext = ascii_lower(name.substr(dot + 1));
  // bin is refused here, before the sound-extension check is reached.
  if (ext.empty() || ext == "bin") return false;
  if (ext == "png" || ext == "pdf" || ext == "mp4" || ext == "jsx" || ext == "json") return true;
  return storage::is_audio_ext(ext);
}

Status write_files_to_dir(const std::filesystem::path& dir, std::span<const FileEntry> files,
                          storage::FileSystem& fs) {
  // All paths are checked before anything exists on disk, so one bad entry anywhere in the batch
  // leaves no folder behind.
  for (const FileEntry& entry : files)
    if (!is_exportable_rel_path(entry.rel_path))
      return Error{i18n::text("file.invalid_path", {entry.rel_path})};

  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return Error{i18n::text("paths.create_folder_failed", {ec.message()})};

  for (const FileEntry& entry : files) {
    // Decoding comes before the file is created, so an entry with bad Base64 leaves no file, while
    // earlier entries stay written.
    const auto bytes = base64::decode(entry.base64);
    if (!bytes.ok()) return Error{i18n::text("file.decode_failed_at", {entry.rel_path, bytes.error()})};
    const std::filesystem::path target = target_of(dir, entry.rel_path);
    std::filesystem::create_directories(target.parent_path(), ec);
    // The error_code overload clears ec on success, so the reused variable holds only this call's
    // result; this failure carries no lead-in.
    if (ec) return Error{ec.message()};
    if (std::error_code written = write_whole_file(fs, target, bytes.value()))
      return Error{i18n::text("file.write_failed_at", {entry.rel_path, written.message()})};
  }
  return ok_status();
}

}  // namespace tp::exports
