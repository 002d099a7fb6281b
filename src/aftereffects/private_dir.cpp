/*
 * Creates a uniquely named private folder under a parent with mkdtemp and reports failure through
 * the error code.
 */
#include "src/aftereffects/private_dir.h"

#include <cerrno>
#include <cstdlib>

namespace tp::ae {

std::filesystem::path make_private_dir(const std::filesystem::path& parent, const std::string& prefix,
                                       std::error_code& ec) {
  // mkdtemp replaces the trailing XXXXXX in place, so pattern then holds the created folder's
  // path.
  std::string pattern = (parent / (prefix + "XXXXXX")).native();
  if (::mkdtemp(pattern.data()) == nullptr) {
    // On failure, errno is captured at once as a generic-category error, and an empty path is
    // returned.
    ec = {errno, std::generic_category()};
    return {};
  }
  ec.clear();
  return pattern;
}

}  // namespace tp::ae
