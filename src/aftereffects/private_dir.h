#pragma once
// The ping folder: a private folder of its own in the temporary-files folder.

#include <filesystem>
#include <string>
#include <system_error>

namespace tp::ae {

// A new folder "<parent>/<prefix>XXXXXX" (mkdtemp, mode 0700); empty path and `ec` set on failure.
std::filesystem::path make_private_dir(const std::filesystem::path& parent, const std::string& prefix,
                                       std::error_code& ec);

}  // namespace tp::ae
