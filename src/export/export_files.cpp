#include "src/export/export_files.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "src/export/base64.h"
#include "src/export/write_files.h"
#include "src/i18n/messages.h"

namespace tp::exports {

namespace {

// Debian's fonts-nanum: a Hangul TrueType font with the same role as the Windows font.
constexpr const char* kLinuxKoreanFont = "/usr/share/fonts/truetype/nanum/NanumGothic.ttf";

std::error_code last_error() { return {errno, std::generic_category()}; }

Outcome<std::vector<std::uint8_t>> read_whole_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Error{last_error().message()};
  std::vector<std::uint8_t> bytes;
  std::uint8_t chunk[1 << 16];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const std::error_code ec = last_error();
      ::close(fd);
      return Error{ec.message()};
    }
    if (got == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  ::close(fd);
  return bytes;
}

}  // namespace

Status write_binary_bytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                          storage::FileSystem& fs) {
  if (!is_exportable_file(path.string())) return Error{i18n::text("export.not_exportable", {path.string()})};
  if (std::error_code ec = write_whole_file(fs, path, bytes))
    return Error{i18n::text("file.write_failed", {ec.message()})};
  return ok_status();
}

std::filesystem::path system_font_path(const std::optional<std::string>& windir) {
  if (windir) return std::filesystem::path(*windir) / "Fonts" / std::string(kKoreanFontName);
  return kLinuxKoreanFont;
}

Outcome<std::string> read_system_font(std::string_view name) {
  if (name != kKoreanFontName) return Error{i18n::text("file.invalid_path", {name})};
  const char* windir = std::getenv("WINDIR");
  const auto bytes =
      read_whole_file(system_font_path(windir ? std::optional<std::string>(windir) : std::nullopt));
  if (!bytes.ok()) return Error{i18n::text("file.read_failed_at", {name, bytes.error()})};
  return base64::encode(bytes.value());
}

}  // namespace tp::exports
