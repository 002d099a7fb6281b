/*
 * Writes one exported file through a storage::FileSystem, after checking with is_exportable_file
 * that its type may be exported. Also serves, as Base64, the single system font the PDF export
 * asks for, taking its path from WINDIR when that is set.
 */
#include "src/export/export_files.h"

#include <cstdlib>
#include <vector>

#include "src/core/base64.h"
#include "src/core/files.h"
#include "src/export/write_files.h"
#include "src/i18n/messages.h"

namespace tp::exports {

namespace {

// Debian's fonts-nanum: a Hangul TrueType font with the same role as the Windows font.
constexpr const char* kLinuxKoreanFont = "/usr/share/fonts/truetype/nanum/NanumGothic.ttf";

}  // namespace

Status write_binary_bytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                          storage::FileSystem& fs) {
  // A path whose type is not exportable is refused before any write, and the path appears in the
  // message.
  if (!is_exportable_file(path.string())) return Error{i18n::text("export.not_exportable", {path.string()})};
  if (std::error_code ec = write_whole_file(fs, path, bytes))
    return Error{i18n::text("file.write_failed", {ec.message()})};
  return ok_status();
}

std::filesystem::path system_font_path(const std::optional<std::string>& windir) {
  // The parts are joined by std::filesystem, so the separator is the platform's.
  if (windir) return std::filesystem::path(*windir) / "Fonts" / std::string(kKoreanFontName);
  return kLinuxKoreanFont;
}

Outcome<std::string> read_system_font(std::string_view name) {
  // Any other name is refused before a file is opened, so only the one font path is ever read.
  if (name != kKoreanFontName) return Error{i18n::text("file.invalid_path", {name})};
  const char* windir = std::getenv("WINDIR");
  std::vector<std::uint8_t> bytes;
  // A read failure reports the requested name together with the system's error message.
  if (const std::error_code ec = read_whole_file(
          system_font_path(windir ? std::optional<std::string>(windir) : std::nullopt), bytes))
    return Error{i18n::text("file.read_failed_at", {name, ec.message()})};
  return base64::encode(bytes);
}

}  // namespace tp::exports
