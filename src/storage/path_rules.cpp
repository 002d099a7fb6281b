/*
 * Validates single names and project-relative paths from the page, and turns reference paths into
 * lower-case keys. `lenient_copy` holds the checks that both path rules share: no empty text, no
 * "..", no leading slash, no ":", and a folder prefix tested after "\" becomes "/" and ASCII
 * capitals become small letters. `check_rel_path_lenient` only asks whether that copy is
 * non-empty. `check_project_rel_path` also matches the copy's extension against the image or sound
 * table, depending on the folder. `normalize_ref_path` is separate: it lower-cases all of Unicode
 * and runs no checks.
 */
#include "src/storage/path_rules.h"

#include <algorithm>
#include <array>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "src/core/text.h"

namespace tp::storage {

namespace {

// Lower-case entries compared exactly, so the extension must already be lower-cased, as the copy
// in `check_project_rel_path` is.
constexpr std::array<std::string_view, 6> kImageExtensions = {"png", "jpg", "gif", "bmp", "jpeg", "webp"};

constexpr std::array<std::string_view, 33> kAudioExtensions = {
    "au",  "mp3", "wav",  "m4a",  "m4b",  "aac",  "ogg",  "oga",  "aif",  "wma",  "mp4",
    "m4v", "mov", "caf",  "mka",  "mkv",  "3gp",  "3g2",  "amr",  "snd",  "mp2",  "mpg",
    "ac3", "bin", "wave", "opus", "flac", "aiff", "aifc", "webm", "weba", "mpga", "mpeg"};

bool starts_with_any(std::string_view text, std::initializer_list<std::string_view> prefixes) {
  return std::any_of(prefixes.begin(), prefixes.end(),
                     [&](std::string_view p) { return text.starts_with(p); });
}

// The copy that both path rules compare: "\" as "/", ASCII capitals as small letters. Empty
// when the text fails the checks that come before the copy.
std::string lenient_copy(std::string_view rel) {
  // ".." is rejected as a substring anywhere, so "pages/a..b.png" fails as well as
  // "pages/../x.png".
  if (rel.empty() || rel.find("..") != std::string_view::npos) return {};
  if (rel.front() == '/' || rel.front() == '\\') return {};
  if (rel.find(':') != std::string_view::npos) return {};
  std::string copy(rel);
  for (char& c : copy) c = (c == '\\') ? '/' : ascii_lower(c);
  // The prefix test runs on the converted copy, so "PAGES\x.png" passes as "pages/x.png". "pages/"
  // alone passes the lenient rule because the copy is non-empty.
  if (!starts_with_any(copy, {"pages/", "refs/", "audio/"})) return {};
  return copy;
}

}  // namespace

bool is_safe_name(std::string_view name) {
  if (name.empty() || name.find("..") != std::string_view::npos) return false;
  return name.find_first_of("/\\:") == std::string_view::npos;
}

bool check_rel_path_lenient(std::string_view rel) { return !lenient_copy(rel).empty(); }

bool check_project_rel_path(std::string_view rel) {
  const std::string copy = lenient_copy(rel);
  if (copy.empty()) return false;
  const std::size_t dot = copy.rfind('.');
  // The extension is the text after the last dot of the whole copy. "pages/p/l.png" gives "png".
  // With no dot, the whole path is taken, e.g. "audio/take", which matches no table. "pages/a.b/c"
  // gives "b/c".
  const std::string_view ext =
      dot == std::string::npos ? std::string_view(copy) : std::string_view(copy).substr(dot + 1);
  // The copy is already lower-cased, so "PAGES/X.PNG" yields "png" and matches the image table.
  if (starts_with_any(copy, {"pages/", "refs/"}))
    return std::find(kImageExtensions.begin(), kImageExtensions.end(), ext) != kImageExtensions.end();
  return is_audio_ext(ext);
}

// Exact comparison with no lower-casing here: "WAV" is false, and callers must lower-case first.
bool is_audio_ext(std::string_view ext) {
  return std::find(kAudioExtensions.begin(), kAudioExtensions.end(), ext) != kAudioExtensions.end();
}

std::string normalize_ref_path(std::string_view rel) {
  std::string slashed(rel);
  // Backslashes are replaced before lower-casing, so "Refs\A.png" and "refs/a.png" give the same
  // key.
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  // The root locale applies the default mapping, final sigma and one-to-many mappings
  // included, exactly as the page's toLowerCase does.
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(slashed);
  text.toLower(icu::Locale::getRoot());
  std::string key;
  text.toUTF8String(key);
  return key;
}

}  // namespace tp::storage
