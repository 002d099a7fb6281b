#pragma once
// Where autosaves lie and how they are named: "Auto Saves" inside a folder, files named
// "<base>-<digits>.bak", a bounded number per base, the oldest (by modification time)
// reused or deleted first.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/core/outcome.h"
#include "src/core/records.h"
#include "src/storage/file_system.h"

namespace tp::autosave {

// The folder name that holds a project's autosaves.
inline constexpr std::string_view kAutoSavesFolder = "Auto Saves";

// The autosaves of `base` in "Auto Saves" of `dir`, newest first (a stable sort, so equal
// times keep the folder's order); empty when the folder cannot be listed. Only regular files
// count: folders, links and entries whose metadata cannot be read are left out.
std::vector<AutosaveEntry> list_autosaves(const std::filesystem::path& dir, std::string_view base);

// The number of autosaves kept for a `keep` value: 0 counts as 1, more than 99 as 99.
std::uint32_t autosaves_to_keep(std::uint32_t keep);

// Creates "Auto Saves", deletes the oldest autosaves beyond the number kept (failures
// ignored) and answers the file the next autosave goes to: the oldest one when exactly that
// many remain, else the first free "<base>-NN.bak", else "<base>-01.bak".
Outcome<std::string> next_autosave_path(const std::filesystem::path& dir, std::string_view base,
                                        std::uint32_t keep,
                                        storage::FileSystem& fs = storage::real_file_system());

// The newest autosave of `base`, or nothing; never an error.
std::optional<AutosaveEntry> newest_autosave(const std::filesystem::path& dir, std::string_view base);

// Deletes every autosave of `base`, newest first, stopping at the first failure.
Status clear_autosaves(const std::filesystem::path& dir, std::string_view base,
                       storage::FileSystem& fs = storage::real_file_system());

// The folder of autosaves of never-saved projects: the roaming application data joined with
// `identifier`. It is not created here.
Outcome<std::string> untitled_autosave_dir(std::string_view identifier);

}  // namespace tp::autosave
