#include "src/storage/save_files.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include <vector>

#include <openssl/sha.h>

#include "src/core/text.h"
#include "src/core/unique_fd.h"
#include "src/i18n/messages.h"
#include "src/storage/atomic_write.h"
#include "src/storage/path_rules.h"

namespace tp::storage {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kHashBytes = 8;
constexpr std::size_t kHashDigits = 2 * kHashBytes;

std::vector<std::string_view> split_parts(std::string_view rel) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start <= rel.size()) {
    const std::size_t end = std::min(rel.find_first_of("/\\", start), rel.size());
    if (end > start) parts.push_back(rel.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

bool entry_exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

// The entry of `dir` named `part`, as written when it exists, else in another letter case.
std::optional<fs::path> find_part(const fs::path& dir, std::string_view part) {
  fs::path exact = dir / fs::path(std::string(part));
  if (entry_exists(exact)) return exact;
  const std::string key = normalize_ref_path(part);
  std::optional<std::string> best;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (normalize_ref_path(name) == key && (!best || name < *best)) best = name;
  }
  if (!best) return std::nullopt;
  return dir / *best;
}

bool is_small_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

}  // namespace

std::string content_hash_hex(std::span<const std::uint8_t> bytes) {
  // OpenSSL's SHA-256 uses the processor's SHA instructions: hashing is most of a first
  // save's time, so it must keep pace with the disk.
  std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
  SHA256(bytes.data(), bytes.size(), digest.data());
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (std::size_t i = 0; i < kHashBytes; ++i) {
    hex += kDigits[digest[i] >> 4];
    hex += kDigits[digest[i] & 0xF];
  }
  return hex;
}

std::string stored_name(std::string_view rel, std::span<const std::uint8_t> bytes) {
  std::string name(rel);
  std::replace(name.begin(), name.end(), '\\', '/');
  if (starts_with_ignoring_ascii_case(name, "audio/")) return name;
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return name + "-" + content_hash_hex(bytes);
  return name.substr(0, dot) + "-" + content_hash_hex(bytes) + name.substr(dot);
}

bool is_content_hash_name(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  const std::string_view stem = dot == std::string_view::npos ? name : name.substr(0, dot);
  const std::size_t dash = stem.rfind('-');
  if (dash == std::string_view::npos || stem.size() - dash - 1 != kHashDigits) return false;
  return std::all_of(stem.begin() + static_cast<std::ptrdiff_t>(dash) + 1, stem.end(), is_small_hex);
}

std::optional<fs::path> find_existing(const fs::path& dir, std::string_view rel) {
  fs::path current = dir;
  for (std::string_view part : split_parts(rel)) {
    std::optional<fs::path> next = find_part(current, part);
    if (!next) return std::nullopt;
    current = std::move(*next);
  }
  return current;
}

fs::path write_path(const fs::path& dir, std::string_view rel) {
  const std::vector<std::string_view> parts = split_parts(rel);
  fs::path current = dir;
  bool on_disk = true;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    std::optional<fs::path> next;
    if (on_disk && i + 1 < parts.size()) next = find_part(current, parts[i]);
    on_disk = next.has_value();
    current = next ? std::move(*next) : current / fs::path(std::string(parts[i]));
  }
  return current;
}

bool same_content(const fs::path& path, std::span<const std::uint8_t> bytes) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  if (static_cast<std::uint64_t>(info.st_size) != bytes.size()) return false;
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!fd) return false;
  std::array<std::uint8_t, 1 << 16> buffer{};
  std::size_t done = 0;
  bool same = true;
  while (same && done < bytes.size()) {
    const ssize_t n = ::read(fd.get(), buffer.data(), std::min(buffer.size(), bytes.size() - done));
    if (n <= 0) {
      same = false;
      break;
    }
    same = std::equal(buffer.begin(), buffer.begin() + n, bytes.begin() + static_cast<std::ptrdiff_t>(done));
    done += static_cast<std::size_t>(n);
  }
  return same;
}

namespace {

// True when `folder` may hold a file of `size` bytes: a regular file of that size is in it
// (links are not followed), or it cannot be listed. A missing folder holds none.
bool may_hold_size(const fs::path& folder, std::uintmax_t size) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return ec != std::errc::no_such_file_or_directory;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return true;
    std::error_code entry_error;
    const fs::file_status status = it->symlink_status(entry_error);
    if (entry_error) return true;
    if (fs::is_regular_file(status) && (it->file_size(entry_error) == size || entry_error)) return true;
  }
  return static_cast<bool>(ec);
}

// A temporary name beside `path` that no other write of this process uses at the same time.
fs::path staging_path(const fs::path& path) {
  static std::atomic<unsigned> next{0};
  return fs::path(path.native() + "." + std::to_string(next.fetch_add(1)) + ".tmp~");
}

}  // namespace

Outcome<std::string> write_project_file(const fs::path& dir, std::string_view rel,
                                        std::span<const std::uint8_t> bytes, FileSystem& file_system,
                                        fs::path* unflushed_folder) {
  if (!check_project_rel_path(rel)) return Error{i18n::text("file.invalid_path", {rel})};
  // The stored name differs from `rel` in its last part only: both lie in this folder.
  const fs::path staged = write_path(dir, rel);
  const fs::path folder = staged.parent_path();
  std::error_code ec;
  std::string name;
  fs::path temp;
  if (may_hold_size(folder, bytes.size())) {
    name = stored_name(rel, bytes);
    if (const auto existing = find_existing(dir, name); existing && same_content(*existing, bytes)) {
      if (unflushed_folder) *unflushed_folder = existing->parent_path();
      return name;
    }
    fs::create_directories(folder, ec);
    temp = atomic_temp_path(folder / fs::path(name).filename());
    if (!ec) ec = write_temp_file(temp, bytes, file_system);
  } else {
    // No file here can hold these bytes already, so their content hash is needed for the final
    // name only: it is computed while the bytes are written and flushed.
    std::future<std::string> named =
        std::async(std::launch::async, [rel, bytes] { return stored_name(rel, bytes); });
    fs::create_directories(folder, ec);
    temp = staging_path(staged);
    if (!ec) ec = write_temp_file(temp, bytes, file_system);
    name = named.get();
  }
  if (!ec)
    ec = move_temp_file(temp, folder / fs::path(name).filename(), file_system, unflushed_folder == nullptr);
  if (ec) return Error{i18n::text("file.write_failed_at", {rel, ec.message()})};
  if (unflushed_folder) *unflushed_folder = folder;
  return name;
}

}  // namespace tp::storage
