#pragma once
// A zip archive written by libzip into a file that this program created. The bytes go
// through an 8 KiB buffer and the file-system seam (so tests can fail a write, a flush or
// the close); entries are opened and copied one at a time, piece by piece, when the archive
// is finished.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <system_error>

#include "src/core/outcome.h"
#include "src/package/package_rules.h"
#include "src/storage/file_system.h"

namespace tp::package {

// Opens an entry's file for reading when its turn comes: a descriptor, or -1 with `error`.
using OpenEntry = std::function<int(std::error_code& error)>;

class ZipWriter {
public:
  // Starts an archive on `fd`, a new empty file opened for writing through `fs`; the writer
  // never closes `fd`. Fails with "Cannot create the zip: ".
  static Outcome<std::unique_ptr<ZipWriter>> start(int fd, storage::FileSystem& fs);
  ~ZipWriter();
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  // Adds one entry dated 1980-01-01 00:00:00, its bytes read from `open` at `finish`.
  // Fails with "Cannot add to the zip (entry): ".
  Status add(const std::string& entry_name, std::uint64_t size, EntryProperties properties, OpenEntry open);

  // Copies every entry, writes the central directory and flushes the file to the disk. The
  // first failure names its entry ("Cannot read (entry): ", "Cannot write the zip (entry): ")
  // or the archive ("Cannot finish the zip: "). Call once.
  Status finish();

  struct Impl;

private:
  explicit ZipWriter(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace tp::package
