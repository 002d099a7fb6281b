#pragma once
// One whole exported file written to a path the user chose, and the Korean system font that
// the PDF export embeds for Korean texts.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "src/core/outcome.h"
#include "src/storage/file_system.h"

namespace tp::exports {

// Writes `bytes` as the whole content of `path` when its type is exportable. No folder is
// created; whatever held the name is replaced by a new file, never written through.
Status write_binary_bytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                          storage::FileSystem& fs = storage::real_file_system());

// The one system font the PDF export asks for.
inline constexpr std::string_view kKoreanFontName = "malgun.ttf";

// Where the font `kKoreanFontName` is read from: "<windir>/Fonts/malgun.ttf" when the Windows
// folder is known (the WINDIR environment variable), else the NanumGothic TrueType font of
// Debian's fonts-nanum, which stands in for it on this system.
std::filesystem::path system_font_path(const std::optional<std::string>& windir);

// The bytes of the font `name` (only "malgun.ttf" is served) as padded standard Base64,
// read from `system_font_path` of the environment's WINDIR.
Outcome<std::string> read_system_font(std::string_view name);

}  // namespace tp::exports
