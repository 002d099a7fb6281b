/*
 * Locates After Effects installations. It lists the Adobe folders under the program-files roots
 * named by environment variables, keeps the entries whose name starts with the install prefix and
 * whose Support Files folder holds the program file, and derives a release year from each folder
 * name to sort newest first. Listing errors skip a folder or end its listing rather than fail the
 * call. Scripts folders are derived from the found program paths.
 */
#include "src/aftereffects/discovery.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include "src/core/text.h"

namespace tp::ae {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kInstallPrefix = "Adobe After Effects";

}  // namespace

std::uint32_t ae_install_year(std::string_view name) {
  const std::string lower = ascii_lower(name);
  // Any "beta" in any letter case gives 0, so betas sort after every dated or undated
  // installation.
  if (lower.find("beta") != std::string::npos) return 0;

  // Bytes of a non-ASCII UTF-8 character are never ASCII digits, so splitting bytes at
  // non-digits splits whole characters too.
  std::uint32_t best = 0;
  std::size_t i = 0;
  while (i < name.size()) {
    if (name[i] < '0' || name[i] > '9') {
      ++i;
      continue;
    }
    // Once a run exceeds 32 bits, accumulation stops but the rest of the run is still consumed, so
    // value never overflows 64 bits.
    std::uint64_t value = 0;
    bool fits = true;
    for (; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i) {
      if (fits) value = value * 10 + static_cast<std::uint64_t>(name[i] - '0');
      if (value > UINT32_MAX) fits = false;
    }
    // For example, "Adobe After Effects CC 2019 v16" yields 2019, because 16 is below 2000.
    if (fits && value >= 2000) best = std::max(best, static_cast<std::uint32_t>(value));
  }
  // A name with no qualifying run gets 1, which sorts above betas and below real years.
  return best == 0 ? 1 : best;
}

std::vector<fs::path> adobe_folders() {
  std::vector<fs::path> folders;
  for (const char* variable : {"ProgramW6432", "ProgramFiles"}) {
    const char* value = std::getenv(variable);
    // Both variables may name the same root; the duplicate check below then drops the second
    // finding.
    if (value != nullptr && *value != '\0') folders.push_back(fs::path(value) / "Adobe");
  }
  return folders;
}

std::vector<AeInstall> find_installations(std::span<const fs::path> folders) {
  std::vector<AeInstall> found;
  for (const fs::path& folder : folders) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    // A folder that cannot be listed is skipped; the others are still searched.
    if (ec) continue;
    for (fs::directory_iterator end; it != end; it.increment(ec)) {
      // An error in mid-listing ends this folder but keeps what was already found.
      if (ec) break;
      const std::string raw = it->path().filename().native();
      if (!raw.starts_with(kInstallPrefix)) continue;
      const fs::path exe = it->path() / "Support Files" / kAfterFxName;
      std::error_code status_error;
      // A status error or anything other than a regular file means this is no installation.
      if (!fs::is_regular_file(fs::status(exe, status_error)) || status_error) continue;
      std::string path = utf8_lossy(exe.native());
      // Paths are compared without ASCII case, so the same program reached through two roots
      // counts once.
      const bool seen = std::any_of(found.begin(), found.end(), [&](const AeInstall& other) {
        return equal_ignoring_ascii_case(other.path, path);
      });
      if (seen) continue;
      found.push_back({ae_install_year(raw), utf8_lossy(raw), std::move(path)});
    }
  }
  // A stable sort keeps discovery order among equal years.
  std::stable_sort(found.begin(), found.end(),
                   [](const AeInstall& a, const AeInstall& b) { return a.year > b.year; });
  return found;
}

std::vector<AeInstall> after_effects_versions() { return find_installations(adobe_folders()); }

std::vector<AeScriptsDir> ae_scripts_dirs(std::span<const AeInstall> installs) {
  std::vector<AeScriptsDir> dirs;
  for (const AeInstall& install : installs) {
    const fs::path exe(install.path);
    // A path without a parent is skipped, so the result can be shorter than installs.
    if (!exe.has_parent_path()) continue;
    dirs.push_back({install.name, exe.parent_path() / "Scripts"});
  }
  return dirs;
}

}  // namespace tp::ae
