#pragma once
// One private folder (mkdtemp, 0700) for a fuzz run, where each input is written as a file.

#include <filesystem>
#include <string>
#include <unistd.h>

inline const std::filesystem::path& scratch_folder() {
  static const std::filesystem::path folder = [] {
    std::string name = (std::filesystem::temp_directory_path() / "tessaplan-fuzz-XXXXXX").string();
    if (!mkdtemp(name.data())) __builtin_trap();
    return std::filesystem::path(name);
  }();
  return folder;
}
