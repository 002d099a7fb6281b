#pragma once
// Reading a whole file into memory.

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace tp {

// The whole content of the file at `path` (a link followed) in `out`, or the system error of
// opening or reading it; `out` holds what was read before an error.
std::error_code read_whole_file(const std::filesystem::path& path, std::string& out);
std::error_code read_whole_file(const std::filesystem::path& path, std::vector<std::uint8_t>& out);

}  // namespace tp
