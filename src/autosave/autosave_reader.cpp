/*
 * Opens an autosave for recovery and answers its stored files by relPath. Opening reads and parses
 * the whole file first. It lists the stored paths in file order, maps each lower-cased path to its
 * Base64 text, and only then replaces the reader's slot under its mutex. Reading looks a path up
 * only while the same autosave path is open. It copies the text out under the lock and decodes it
 * after releasing it. Closing empties the slot.
 */
#include "src/autosave/autosave_reader.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "src/autosave/autosave_data.h"
#include "src/core/base64.h"
#include "src/core/text.h"
#include "src/i18n/messages.h"

namespace tp::autosave {

namespace {

// ASCII case is ignored, so "X.BAK" is accepted as well as "x.bak".
bool has_bak_extension(std::string_view path) { return ends_with_ignoring_ascii_case(path, ".bak"); }

}  // namespace

std::string autosave_file_key(std::string_view rel_path) {
  // The root locale gives the default mapping, the same as the page's toLowerCase.
  icu::UnicodeString text =
      icu::UnicodeString::fromUTF8(icu::StringPiece(rel_path.data(), static_cast<int32_t>(rel_path.size())));
  text.toLower(icu::Locale::getRoot());
  std::string key;
  text.toUTF8String(key);
  return key;
}

Outcome<OpenedAutosave> autosave_open(AutosaveReader& reader, std::string_view path) {
  if (!has_bak_extension(path)) return Error{i18n::text("autosave.not_autosave_file", {path})};
  auto read = read_autosave_file(std::filesystem::path(path));
  if (auto* failure = std::get_if<AutosaveReadError>(&read)) {
    // A failure to open the file is reported as a read failure; any later step reports the
    // autosave as damaged.
    const bool opening = failure->step == AutosaveReadError::Step::open;
    return Error{i18n::text(opening ? "file.read_failed" : "autosave.damaged", {failure->description})};
  }
  AutosaveData data = std::get<AutosaveData>(std::move(read));

  // rel_paths keeps every stored path in file order, duplicates included, while the map keeps one
  // text per key.
  OpenedAutosave answer{std::move(data.kind), std::move(data.project_file), std::move(data.manifest), {}};
  OpenAutosaveFile file{std::string(path), {}};
  answer.rel_paths.reserve(data.files.size());
  for (FileEntry& entry : data.files) {
    answer.rel_paths.push_back(entry.rel_path);
    // A path stored twice is found with its later content.
    file.files.insert_or_assign(autosave_file_key(entry.rel_path), std::move(entry.base64));
  }

  // The lock is taken only after the file is read, so a slow or failed open never blocks reads of
  // the autosave already open.
  std::lock_guard lock(reader.mutex);
  reader.open = std::move(file);
  return answer;
}

Outcome<std::vector<std::uint8_t>> autosave_read_file(AutosaveReader& reader, std::string_view path,
                                                      std::string_view rel_path) {
  const std::string key = autosave_file_key(rel_path);
  std::string text;
  {
    std::lock_guard lock(reader.mutex);
    const std::string* stored = nullptr;
    // The path must match the open one byte for byte; a different spelling of the same file finds
    // nothing.
    if (reader.open && reader.open->path == path) {
      const auto found = reader.open->files.find(key);
      if (found != reader.open->files.end()) stored = &found->second;
    }
    if (stored == nullptr) return Error{"not in the auto save: " + std::string(rel_path)};
    // The text is copied so the decoding below runs unlocked and a concurrent open or close cannot
    // free it.
    text = *stored;
  }
  auto bytes = base64::decode(text);
  if (!bytes.ok()) return Error{i18n::text("file.decode_failed_at", {rel_path, bytes.error()})};
  return bytes;
}

void autosave_close(AutosaveReader& reader) {
  std::lock_guard lock(reader.mutex);
  reader.open.reset();
}

}  // namespace tp::autosave
