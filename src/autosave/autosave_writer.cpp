/*
 * Writes an autosave as a stream filled call by call. Begin checks the head, picks the target
 * through next_autosave_path and creates the temporary file. It writes the head prefix and the
 * opening of the "files" array, then puts the stream in the writer's slot. Each append writes one
 * {"relPath","base64"} object while holding the mutex. End takes the stream out of the slot,
 * closes the array, writes the manifest, flushes, and renames the temporary file to the final
 * name. A failed write discards the stream and deletes the temporary file.
 */
#include "src/autosave/autosave_writer.h"

#include <algorithm>
#include <variant>

#include "src/autosave/autosave_files.h"
#include "src/autosave/autosave_head.h"
#include "src/autosave/json_string.h"
#include "src/core/base64.h"
#include "src/core/files.h"
#include "src/i18n/messages.h"
#include "src/storage/path_rules.h"
#include "src/storage/save_files.h"

namespace tp::autosave {

namespace {

Error write_failed(const std::error_code& ec) {
  return Error{i18n::text("file.write_failed", {ec.message()})};
}

// Moving the stream out leaves the slot empty, so end and abort finish their work without holding
// the mutex.
std::optional<AutosaveStream> take_stream(AutosaveWriter& writer) {
  std::lock_guard lock(writer.mutex);
  return std::exchange(writer.stream, std::nullopt);
}

// Closes the stream's file and deletes its temporary file; failures are ignored, since the
// stream is being thrown away.
void discard(AutosaveStream& stream) {
  stream.file.discard();
  stream.fs->remove(stream.temp_path);
}

// The Base64 text of an entry: as the page sent it, or the bytes to encode on the way out.
using EntryText = std::variant<std::string_view, std::span<const std::uint8_t>>;

std::error_code write_entry(AutosaveStream& stream, std::string_view rel_path, const EntryText& text) {
  // The count of entries written decides the comma: the first entry opens with `{"relPath":`,
  // later ones with `,{"relPath":`.
  std::string opening = stream.entries > 0 ? ",{\"relPath\":" : "{\"relPath\":";
  append_json_string(opening, rel_path);
  opening += ",\"base64\":\"";
  if (std::error_code ec = stream.file.write(opening)) return ec;
  // Text from the page is copied as it is; raw bytes are encoded by the file straight into its
  // buffer.
  const auto* given = std::get_if<std::string_view>(&text);
  if (std::error_code ec = given ? stream.file.write(*given)
                                 : stream.file.write_base64(std::get<std::span<const std::uint8_t>>(text)))
    return ec;
  return stream.file.write("\"}");
}

// Appends an entry whose path and text were checked; a failed write ends the stream.
Status append_entry(AutosaveWriter& writer, std::string_view rel_path, const EntryText& text) {
  std::lock_guard lock(writer.mutex);
  if (!writer.stream) return Error{i18n::text("autosave.not_started")};
  AutosaveStream& stream = *writer.stream;
  // A half-written entry cannot be taken back, so the whole stream and its temporary file are
  // dropped.
  if (std::error_code ec = write_entry(stream, rel_path, text)) {
    discard(stream);
    writer.stream.reset();
    return write_failed(ec);
  }
  // Counted only after the whole entry is written, so the comma rule stays right.
  ++stream.entries;
  return ok_status();
}

}  // namespace

Outcome<std::string> autosave_begin(AutosaveWriter& writer, const std::filesystem::path& dir,
                                    std::string_view base, std::uint32_t keep, std::string_view head,
                                    storage::FileSystem& fs) {
  // Any earlier stream is dropped first, so its temporary file is deleted even when this call
  // fails below.
  autosave_abort(writer);

  const auto prefix = check_autosave_head(head);
  if (!prefix.ok()) return Error{prefix.error()};
  // Old autosaves are rotated before the temporary file exists; a failure here leaves the slot
  // empty.
  const auto final_path = next_autosave_path(dir, base, keep, fs);
  if (!final_path.ok()) return final_path;

  AutosaveStream stream;
  stream.final_path = final_path.value();
  // For example, "<base>-03.bak" is written as "<base>-03.bak.tmp".
  stream.temp_path = std::filesystem::path(final_path.value() + std::string(autosave_temp_suffix));
  stream.fs = &fs;
  if (std::error_code ec = BufferedFile::create(stream.temp_path, fs, stream.file)) return write_failed(ec);

  std::error_code ec = stream.file.write(prefix.value().bytes);
  // `{"a":1}` becomes `{"a":1,"files":[`, and `{}` becomes `{"files":[`.
  if (!ec) ec = stream.file.write(prefix.value().has_members ? ",\"files\":[" : "\"files\":[");
  if (ec) {
    discard(stream);
    return write_failed(ec);
  }

  // The stream enters the slot only after its opening is written.
  std::lock_guard lock(writer.mutex);
  writer.stream = std::move(stream);
  return final_path;
}

Status append_autosave_entry(AutosaveWriter& writer, std::string_view rel_path,
                             std::string_view base64_text) {
  // Both checks come before the slot is touched, so a refused entry leaves the stream as it was.
  if (!storage::check_project_rel_path(rel_path)) return Error{i18n::text("file.invalid_path", {rel_path})};
  if (!base64::uses_alphabet_only(base64_text))
    return Error{i18n::text("file.decode_failed_at", {rel_path, "base64"})};
  return append_entry(writer, rel_path, base64_text);
}

Status autosave_put_bytes(AutosaveWriter& writer, std::string_view rel_path,
                          std::span<const std::uint8_t> bytes) {
  if (!storage::check_project_rel_path(rel_path)) return Error{i18n::text("file.invalid_path", {rel_path})};
  return append_entry(writer, rel_path, bytes);
}

Status autosave_put_ref(AutosaveWriter& writer, const std::filesystem::path& dir, std::string_view rel_path) {
  // The entry itself then passes through autosave_put_bytes, which applies the strict rule to the
  // same rel_path.
  if (!storage::check_rel_path_lenient(rel_path)) return Error{i18n::text("file.invalid_path", {rel_path})};
  // Found as saving and opening find it: "\" separates folders too, and letter case is
  // ignored where the exact spelling is not on disk.
  std::string portable(rel_path);
  std::replace(portable.begin(), portable.end(), '\\', '/');
  // The path is looked up as the page gave it; only when nothing is found is the slash form under
  // `dir` used.
  const std::filesystem::path source = storage::find_existing(dir, rel_path).value_or(dir / portable);
  std::vector<std::uint8_t> bytes;
  // The whole file is read into memory before it is encoded.
  if (std::error_code ec = read_whole_file(source, bytes))
    return Error{i18n::text("file.read_failed_at", {rel_path, ec.message()})};
  return autosave_put_bytes(writer, rel_path, bytes);
}

Outcome<std::string> autosave_end(AutosaveWriter& writer, std::string_view manifest) {
  // Taken first, so the slot is empty afterwards whether or not the steps below succeed.
  std::optional<AutosaveStream> taken = take_stream(writer);
  if (!taken) return Error{i18n::text("autosave.not_started")};
  AutosaveStream& stream = *taken;

  // Closes the array and the object: `],"manifest":"…"}`.
  std::string ending = "],\"manifest\":";
  append_json_string(ending, manifest);
  ending += '}';
  std::error_code ec = stream.file.write(ending);
  if (!ec) ec = stream.file.finish();
  // The rename is attempted only after the flush succeeds, so the final name is never given to a
  // partial file.
  if (!ec) ec = stream.fs->rename(stream.temp_path, stream.final_path);
  if (ec) {
    discard(stream);
    return write_failed(ec);
  }
  return stream.final_path.string();
}

void autosave_abort(AutosaveWriter& writer) {
  // An empty slot makes this a no-op.
  if (std::optional<AutosaveStream> taken = take_stream(writer)) discard(*taken);
}

}  // namespace tp::autosave
