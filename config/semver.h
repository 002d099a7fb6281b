#pragma once
// Semantic versions ("0.5.3", "1.2.0-beta.1+build.7"): the program's own version and the
// versions the update service announces.

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tp {

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre;  // pre-release identifiers, split at "."
  std::string build;             // build metadata after "+"; no part of the order

  // Precedence order: numbers, then a pre-release below its release, identifiers compared
  // numerically when both are numeric, numeric below alphanumeric, fewer identifiers first.
  std::strong_ordering operator<=>(const SemVer& other) const;
  bool operator==(const SemVer& other) const { return (*this <=> other) == 0; }
};

// Parses a version strictly (no "v" prefix, no leading zeros in numbers). Throws
// std::invalid_argument naming the text when it is not a semantic version.
SemVer parse_semver(std::string_view text);

// The version as text, build metadata included.
std::string to_string(const SemVer& version);

}  // namespace tp
