/*
 * Turns the locale variables into language tags. It takes the first non-empty variable, splits it
 * on ':', and normalises each entry through language_tag. It then drops empty results and
 * duplicates while keeping the order in which they first appear.
 */
#include "src/platform/linux/preferred_languages.h"

#include <algorithm>
#include <string_view>

namespace tp::gtk {

namespace {

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_alnum(char c) { return is_alpha(c) || (c >= '0' && c <= '9'); }

// "ko_KR.UTF-8@euro" → "ko-KR"; empty for "C", "POSIX" and anything that is no locale name
// (a language of 2 to 8 letters, then subtags of 1 to 8 letters or digits).
std::string language_tag(std::string_view entry) {
  // Cuts at the first '.' or '@', so "sr_RS@latin" becomes "sr_RS" and "C.UTF-8" becomes "C".
  entry = entry.substr(0, entry.find_first_of(".@"));
  if (entry == "C" || entry == "POSIX") return {};
  std::string tag;
  std::size_t part_length = 0;
  bool first_part = true;
  for (char c : entry) {
    if (c == '_' || c == '-') {
      // Rejects empty subtags such as "ko_" or "_KR", and a first part of one letter such as "x".
      if (part_length == 0 || (first_part && part_length < 2)) return {};
      tag += '-';
      part_length = 0;
      first_part = false;
      continue;
    }
    // For example, "toolonglanguage" fails at its ninth letter and "de_DE/../x" fails at the '/'.
    if (!(first_part ? is_alpha(c) : is_alnum(c)) || ++part_length > 8) return {};
    tag += c;
  }
  // Applies the same check to the last part, which no separator closed.
  if (part_length == 0 || (first_part && part_length < 2)) return {};
  return tag;
}

}  // namespace

std::vector<std::string> preferred_languages(const EnvReader& env) {
  std::string_view value;
  // LANGUAGE outranks LC_ALL, which outranks LC_MESSAGES and then LANG; a variable set to ""
  // counts as unset.
  for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* text = env(name);
    if (text && *text) {
      value = text;
      break;
    }
  }
  std::vector<std::string> tags;
  while (!value.empty()) {
    auto end = value.find(':');
    auto tag = language_tag(value.substr(0, end));
    if (!tag.empty() && std::find(tags.begin(), tags.end(), tag) == tags.end())
      tags.push_back(std::move(tag));
    value = end == std::string_view::npos ? std::string_view() : value.substr(end + 1);
  }
  return tags;
}

}  // namespace tp::gtk
