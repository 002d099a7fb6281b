#pragma once
// Finding the After Effects installations: every "Adobe After Effects…" folder inside the
// "Adobe" folder of the program-files roots whose "Support Files" holds the program file.
// Nothing is cached: each call lists the folders again.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "src/core/records.h"

namespace tp::ae {

// The program file inside an installation's "Support Files" folder.
inline constexpr std::string_view kAfterFxName = "AfterFX.exe";

// One installation's Scripts folder: the folder of its program file, then "Scripts".
struct AeScriptsDir {
  std::string name;
  std::filesystem::path dir;
};

// The release year in an installation folder's name: 0 for a beta, else the largest run of
// ASCII digits that fits 32 bits and reaches 2000, else 1.
std::uint32_t ae_install_year(std::string_view name);

// The "Adobe" folders of the program-files roots, in search order: $ProgramW6432/Adobe, then
// $ProgramFiles/Adobe, each only when its variable is set and not empty.
std::vector<std::filesystem::path> adobe_folders();

// The installations inside `folders`, newest year first (equal years in the order found); a
// path found again through a later folder, compared without ASCII case, is dropped.
std::vector<AeInstall> find_installations(std::span<const std::filesystem::path> folders);

// `find_installations` over `adobe_folders`.
std::vector<AeInstall> after_effects_versions();

// The Scripts folder of each installation, in the same order.
std::vector<AeScriptsDir> ae_scripts_dirs(std::span<const AeInstall> installs);

}  // namespace tp::ae
