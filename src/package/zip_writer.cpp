/*
 * Writes a zip archive with libzip through two kinds of function source: one for the archive file,
 * whose writes pass through an 8192-byte buffer to the file-system seam, and one per entry that
 * opens and reads the entry's file only when libzip copies it. The caller calls `start`, then
 * `add` for each entry (which only registers a name and a source), then `finish` once; the copying
 * happens inside `zip_close`. The archive source and the entry sources share one `Impl`, where
 * each entry's status request and close, and the archive's seeks, move `current`, so that the
 * first failure recorded can name the entry it happened in. `finish` returns that first failure in
 * preference to libzip's own message.
 */
#include "src/package/zip_writer.h"

#include <cerrno>
#include <optional>
#include <unistd.h>
#include <vector>

#include <zip.h>

#include "src/i18n/messages.h"

namespace tp::package {

namespace {

// `write` flushes only when the buffer is full, so a 20000-byte write sends two 8192-byte blocks
// and leaves 3616 bytes buffered.
constexpr std::size_t kWriteBuffer = 8192;
// 1980-01-01 00:00:00, the earliest date a zip entry can hold.
constexpr zip_uint16_t kDosDate = 0x0021;
constexpr zip_uint16_t kDosTime = 0;
// Used only for deflated entries; stored entries pass level 0.
constexpr zip_uint32_t kDeflateLevel = 6;

// Wraps an errno value so that `message()` gives the system's text for it.
std::error_code system_error(int code) { return {code, std::generic_category()}; }

}  // namespace

// State shared by the archive callback and every `EntryFile`, which keeps a pointer back to it; it
// must outlive the archive.
struct ZipWriter::Impl {
  storage::FileSystem& fs;
  int fd;
  zip_t* archive = nullptr;
  zip_error_t error{};  // the archive file's own error, read by libzip

  // The write buffer holds the bytes that belong at [buffer_start, buffer_start + size).
  std::vector<std::uint8_t> buffer;
  // File offset of the buffer's first byte; `length` is the largest offset flushed so far and
  // serves as the end for seeks relative to the end.
  std::uint64_t buffer_start = 0;
  std::uint64_t length = 0;

  // libzip copies the entries in the order they were added: it asks an entry's status,
  // writes its header, copies its bytes, closes it, rewrites the header and moves back to
  // the end. `current` follows that, so a failing write can name the entry it belongs to.
  std::vector<std::string> names;
  // Set by `finish`, so only status requests made while the archive is closed move `current`.
  bool finishing = false;
  // Index into `names` of the entry being copied; `current_closed` records that its source has
  // closed, and the next seek that reaches `length` clears `current`.
  std::optional<std::size_t> current;
  bool current_closed = false;
  std::optional<std::string> failure;

  Impl(storage::FileSystem& file_system, int file) : fs(file_system), fd(file) {
    zip_error_init(&error);
    buffer.reserve(kWriteBuffer);
  }
  ~Impl() { zip_error_fini(&error); }

  void fail(std::string text) {
    // Only the first failure is kept, so the later errors it causes in libzip do not replace it.
    if (!failure) failure = std::move(text);
  }

  // The failure of writing the archive file: inside an entry's copy, or while finishing.
  void fail_write(std::error_code ec) {
    if (current)
      fail(i18n::text("package.write_failed", {names[*current], ec.message()}));
    else
      fail(i18n::text("package.finish_failed", {ec.message()}));
    // Also stores the error in the archive source, so that libzip reports a write error carrying
    // the errno value.
    zip_error_set(&error, ZIP_ER_WRITE, ec.value());
  }

  // Counts buffered bytes too: with `buffer_start` 8192 and 100 bytes buffered, libzip is told
  // 8292.
  std::uint64_t position() const { return buffer_start + buffer.size(); }

  bool flush() {
    std::size_t done = 0;
    while (done < buffer.size()) {
      std::size_t written = 0;
      std::error_code ec = fs.write(fd, buffer.data() + done, buffer.size() - done, written);
      // A write that succeeds with zero bytes would loop forever, so it is turned into EIO.
      if (!ec && written == 0) ec = system_error(EIO);
      if (ec) {
        fail_write(ec);
        return false;
      }
      done += written;
    }
    buffer_start += buffer.size();
    // After a seek back to rewrite a header, a flush ends before `length`, which therefore never
    // shrinks.
    if (buffer_start > length) length = buffer_start;
    buffer.clear();
    return true;
  }

  zip_int64_t write(const std::uint8_t* data, std::uint64_t size) {
    for (std::uint64_t taken = 0; taken < size;) {
      // A full buffer is flushed before more bytes go in; on failure -1 tells libzip the write
      // failed.
      if (buffer.size() == kWriteBuffer && !flush()) return -1;
      const std::size_t n =
          static_cast<std::size_t>(std::min<std::uint64_t>(kWriteBuffer - buffer.size(), size - taken));
      buffer.insert(buffer.end(), data + taken, data + taken + n);
      taken += n;
    }
    return static_cast<zip_int64_t>(size);
  }

  zip_int64_t seek(void* data, zip_uint64_t len) {
    // The buffered bytes belong at the old position, so they must reach the file before the offset
    // changes.
    if (!flush()) return -1;
    const zip_int64_t target = zip_source_seek_compute_offset(buffer_start, length, data, len, &error);
    if (target < 0) return -1;
    if (::lseek(fd, static_cast<off_t>(target), SEEK_SET) < 0) {
      fail_write(system_error(errno));
      return -1;
    }
    buffer_start = static_cast<std::uint64_t>(target);
    // After an entry closes, libzip rewrites its header and seeks back to the end; reaching the
    // end means later failures belong to finishing, not to that entry.
    if (current_closed && buffer_start >= length) current.reset();
    return 0;
  }

  zip_int64_t commit() {
    if (!flush()) return -1;
    // Flushes the buffer and then syncs the file through the seam, so the committed archive is on
    // disk before `zip_close` reports success.
    if (const std::error_code ec = fs.sync(fd)) {
      fail_write(ec);
      return -1;
    }
    return 0;
  }

  // libzip's view of the archive file: a new, empty, seekable file that it writes once.
  static zip_int64_t archive_callback(void* user, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto* self = static_cast<Impl*>(user);
    switch (cmd) {
    case ZIP_SOURCE_STAT:
      zip_error_set(&self->error, ZIP_ER_READ, ENOENT);  // nothing to read: a new archive
      return -1;
    case ZIP_SOURCE_BEGIN_WRITE:
      // Writing starts at offset 0 of the new file.
      self->buffer.clear();
      self->buffer_start = 0;
      self->length = 0;
      return 0;
    case ZIP_SOURCE_WRITE:
      return self->write(static_cast<const std::uint8_t*>(data), len);
    case ZIP_SOURCE_TELL_WRITE:
      return static_cast<zip_int64_t>(self->position());
    case ZIP_SOURCE_SEEK_WRITE:
      return self->seek(data, len);
    case ZIP_SOURCE_COMMIT_WRITE:
      return self->commit();
    case ZIP_SOURCE_ROLLBACK_WRITE:
      // Drops only bytes not yet flushed; bytes already written stay in the file.
      self->buffer.clear();
      return 0;
    case ZIP_SOURCE_OPEN:
    // There is nothing to read from a new archive, so these succeed without doing anything.
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_READ:
    case ZIP_SOURCE_TELL:
    case ZIP_SOURCE_SEEK:
    case ZIP_SOURCE_REMOVE:
    case ZIP_SOURCE_FREE:
      return 0;
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&self->error, data, len);
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(
          ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR,
          ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_BEGIN_WRITE, ZIP_SOURCE_COMMIT_WRITE,
          ZIP_SOURCE_ROLLBACK_WRITE, ZIP_SOURCE_WRITE, ZIP_SOURCE_SEEK_WRITE, ZIP_SOURCE_TELL_WRITE,
          ZIP_SOURCE_SUPPORTS, ZIP_SOURCE_REMOVE, -1);
    default:
      zip_error_set(&self->error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
    }
  }
};

namespace {

// One entry's file, opened only while libzip copies it.
struct EntryFile {
  // `owner` lets the entry record failures and move the shared `current`; `index` points into
  // `owner->names`.
  ZipWriter::Impl* owner;
  std::size_t index;
  std::uint64_t size;
  bool zip64;
  OpenEntry open;
  int fd = -1;
  zip_error_t error{};

  // Goes through the index rather than a stored reference, because `names` may reallocate as
  // entries are added.
  const std::string& name() const { return owner->names[index]; }

  zip_int64_t read(void* data, zip_uint64_t len) {
    for (;;) {
      // Retries when interrupted by a signal; 0 at end of file tells libzip the entry's bytes are
      // done.
      const ssize_t n = ::read(fd, data, len);
      if (n >= 0) return n;
      if (errno == EINTR) continue;
      owner->fail(i18n::text("package.write_failed", {name(), system_error(errno).message()}));
      zip_error_set(&error, ZIP_ER_READ, errno);
      return -1;
    }
  }

  static zip_int64_t callback(void* user, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto* self = static_cast<EntryFile*>(user);
    switch (cmd) {
    case ZIP_SOURCE_OPEN: {
      std::error_code ec;
      // The entry's file is opened only here, while libzip copies it, not at `add`.
      self->fd = self->open(ec);
      if (self->fd < 0) {
        self->owner->fail(i18n::text("package.read_failed", {self->name(), ec.message()}));
        zip_error_set(&self->error, ZIP_ER_OPEN, ec.value());
        return -1;
      }
      return 0;
    }
    case ZIP_SOURCE_READ:
      return self->read(data, len);
    case ZIP_SOURCE_CLOSE:
      if (self->fd >= 0) ::close(self->fd);
      self->fd = -1;
      // Marks the copy as over; `seek` then clears `current` once libzip is back at the end.
      self->owner->current_closed = true;
      return 0;
    case ZIP_SOURCE_STAT: {
      // The comparison keeps a repeated status request for the same entry from resetting
      // `current_closed`.
      if (self->owner->finishing && self->owner->current != self->index) {
        self->owner->current = self->index;
        self->owner->current_closed = false;
      }
      auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, len, &self->error);
      if (st == nullptr) return -1;
      zip_stat_init(st);
      // libzip marks an entry of unknown size as ZIP64; that is how the marking is chosen.
      if (!self->zip64) {
        // For example, with `zip64` false and size 10, libzip is told the entry holds 10 bytes.
        st->size = self->size;
        st->valid |= ZIP_STAT_SIZE;
      }
      return sizeof(*st);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&self->error, data, len);
    case ZIP_SOURCE_FREE:
      // libzip frees the source, and with it this object, which it owns once `zip_source_function`
      // succeeded.
      if (self->fd >= 0) ::close(self->fd);
      zip_error_fini(&self->error);
      delete self;
      return 0;
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                            ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                            ZIP_SOURCE_SUPPORTS, -1);
    default:
      zip_error_set(&self->error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
    }
  }
};

}  // namespace

ZipWriter::ZipWriter(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

ZipWriter::~ZipWriter() {
  // An unfinished archive is discarded; `fd` stays open for the caller.
  if (impl_->archive != nullptr) zip_discard(impl_->archive);
}

Outcome<std::unique_ptr<ZipWriter>> ZipWriter::start(int fd, storage::FileSystem& fs) {
  auto impl = std::make_unique<Impl>(fs, fd);
  zip_error_t error;
  zip_error_init(&error);
  // The `Impl` pointer stays valid because the same object is moved into the writer.
  zip_source_t* source = zip_source_function_create(&Impl::archive_callback, impl.get(), &error);
  if (source != nullptr) {
    impl->archive = zip_open_from_source(source, ZIP_CREATE | ZIP_TRUNCATE, &error);
    // Until `zip_open_from_source` succeeds, the source is still ours to free.
    if (impl->archive == nullptr) zip_source_free(source);
  }
  if (impl->archive == nullptr) {
    std::string text = i18n::text("package.create_failed", {zip_error_strerror(&error)});
    zip_error_fini(&error);
    return Error{std::move(text)};
  }
  zip_error_fini(&error);
  return std::unique_ptr<ZipWriter>(new ZipWriter(std::move(impl)));
}

Status ZipWriter::add(const std::string& entry_name, std::uint64_t size, EntryProperties properties,
                      OpenEntry open) {
  Impl& impl = *impl_;
  const std::size_t index = impl.names.size();
  // The name is pushed before the source is made, so `index` matches its place in `names`.
  impl.names.push_back(entry_name);
  auto* file = new EntryFile{&impl, index, size, properties.zip64, std::move(open)};
  zip_error_init(&file->error);
  zip_source_t* source = zip_source_function(impl.archive, &EntryFile::callback, file);
  if (source == nullptr) {
    zip_error_fini(&file->error);
    // libzip never took the source, so the entry object is deleted here.
    delete file;
  }
  const auto added = [&]() -> zip_int64_t {
    if (source == nullptr) return -1;
    const zip_int64_t at = zip_file_add(impl.archive, entry_name.c_str(), source, ZIP_FL_ENC_UTF_8);
    // Freeing the source runs its free command, which deletes the entry object.
    if (at < 0) zip_source_free(source);
    return at;
  }();
  // The cast is used only after `added >= 0` has been checked.
  const auto entry = static_cast<zip_uint64_t>(added);
  const bool ok =
      added >= 0 &&
      zip_set_file_compression(impl.archive, entry, properties.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                               properties.stored ? 0 : kDeflateLevel) == 0 &&
      zip_file_set_dostime(impl.archive, entry, kDosTime, kDosDate, 0) == 0;
  if (!ok) {
    impl.names.pop_back();
    return Error{i18n::text("package.add_failed", {entry_name, zip_strerror(impl.archive)})};
  }
  return ok_status();
}

Status ZipWriter::finish() {
  Impl& impl = *impl_;
  // Must be set before `zip_close`, where libzip stats, opens, reads and closes each entry.
  impl.finishing = true;
  if (zip_close(impl.archive) == 0) {
    // `zip_close` freed the archive on success, so the destructor must not discard it.
    impl.archive = nullptr;
    return ok_status();
  }
  // A recorded failure names its entry and cause, so it wins over libzip's own text.
  std::string text = impl.failure.value_or(i18n::text("package.finish_failed", {zip_strerror(impl.archive)}));
  zip_discard(impl.archive);
  impl.archive = nullptr;
  return Error{std::move(text)};
}

}  // namespace tp::package
