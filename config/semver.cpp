/*
 * Parses, orders and prints semantic versions. parse_semver reads the text from the right. It
 * takes build metadata after the first '+', then pre-release identifiers after the first '-' of
 * what remains, then exactly three dot-separated numbers. Any fault throws with the whole text.
 * The ordering compares the three numbers, then the pre-release identifiers one by one through
 * compare_identifier. It never looks at build metadata, so versions that differ only in build
 * compare equal.
 */
#include "config/semver.h"

#include <charconv>
#include <stdexcept>

namespace tp {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

bool all_digits(std::string_view text) {
  for (char c : text)
    if (!is_digit(c)) return false;
  return !text.empty();
}

// Always yields at least one part: "" gives one empty part, and "1..2" gives an empty middle part,
// which every caller rejects.
std::vector<std::string_view> split(std::string_view text, char sep) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == sep) {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

[[noreturn]] void invalid(std::string_view text) {
  throw std::invalid_argument("not a semantic version: \"" + std::string(text) + "\"");
}

// Rejects empty parts, non-digits and zero-led parts such as "01" (but not "0"). A value above
// 2^64−1 makes from_chars fail, and that is reported as invalid too.
std::uint64_t number(std::string_view part, std::string_view text) {
  if (!all_digits(part) || (part.size() > 1 && part[0] == '0')) invalid(text);
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
  if (ec != std::errc() || end != part.data() + part.size()) invalid(text);
  return value;
}

// Identifiers of a pre-release or build part: non-empty, [0-9A-Za-z-].
void check_identifiers(const std::vector<std::string_view>& ids, bool numeric_without_zeros,
                       std::string_view text) {
  for (std::string_view id : ids) {
    if (id.empty()) invalid(text);
    for (char c : id)
      if (!is_identifier_char(c)) invalid(text);
    // Only pre-release numeric identifiers refuse leading zeros; a build identifier such as "007"
    // passes.
    if (numeric_without_zeros && all_digits(id) && id.size() > 1 && id[0] == '0') invalid(text);
  }
}

std::strong_ordering compare_identifier(std::string_view a, std::string_view b) {
  bool a_num = all_digits(a), b_num = all_digits(b);
  if (a_num && b_num) {
    // Parsing refuses leading zeros, so a longer digit run is the larger number ("10" > "9") and
    // equal lengths compare as text. This holds even past 64 bits.
    if (a.size() != b.size()) return a.size() <=> b.size();  // no leading zeros: longer is larger
    return a.compare(b) <=> 0;
  }
  // Numeric identifiers rank below alphanumeric ones, e.g. "1" < "alpha".
  if (a_num != b_num) return a_num ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.compare(b) <=> 0;
}

}  // namespace

std::strong_ordering SemVer::operator<=>(const SemVer& other) const {
  if (auto c = major <=> other.major; c != 0) return c;
  if (auto c = minor <=> other.minor; c != 0) return c;
  if (auto c = patch <=> other.patch; c != 0) return c;
  // A release ranks above its pre-releases: 1.0.0 > 1.0.0-rc.1.
  if (pre.empty() != other.pre.empty())
    return pre.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  for (std::size_t i = 0; i < pre.size() && i < other.pre.size(); ++i)
    if (auto c = compare_identifier(pre[i], other.pre[i]); c != 0) return c;
  // When every shared identifier is equal, fewer identifiers rank lower: 1.0.0-alpha <
  // 1.0.0-alpha.1.
  return pre.size() <=> other.pre.size();
}

SemVer parse_semver(std::string_view text) {
  std::string_view rest = text;
  SemVer version;
  // '+' is cut first so that a hyphen inside build metadata, as in "+build-7", is not taken as the
  // start of a pre-release. An empty build ("1.0.0+") gives one empty identifier and is refused.
  if (std::size_t plus = rest.find('+'); plus != std::string_view::npos) {
    std::string_view build = rest.substr(plus + 1);
    check_identifiers(split(build, '.'), false, text);
    version.build = std::string(build);
    rest = rest.substr(0, plus);
  }
  // The first '-' starts the pre-release, so "1.2.0-rc-1" has the single identifier "rc-1".
  if (std::size_t dash = rest.find('-'); dash != std::string_view::npos) {
    std::vector<std::string_view> ids = split(rest.substr(dash + 1), '.');
    check_identifiers(ids, true, text);
    for (std::string_view id : ids) version.pre.emplace_back(id);
    rest = rest.substr(0, dash);
  }
  std::vector<std::string_view> core = split(rest, '.');
  if (core.size() != 3) invalid(text);
  version.major = number(core[0], text);
  version.minor = number(core[1], text);
  version.patch = number(core[2], text);
  return version;
}

std::string to_string(const SemVer& version) {
  std::string out = std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
                    std::to_string(version.patch);
  // Writes '-' before the first identifier and '.' between the rest: {"beta","1"} gives "-beta.1".
  for (std::size_t i = 0; i < version.pre.size(); ++i) out += (i == 0 ? "-" : ".") + version.pre[i];
  if (!version.build.empty()) out += "+" + version.build;
  return out;
}

}  // namespace tp
