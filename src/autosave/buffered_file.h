#pragma once
// A file written through a fixed buffer by way of the storage file-system seam, so that
// tests can make a write, a flush or a close fail.

#include <array>
#include <filesystem>
#include <memory>
#include <span>
#include <string_view>
#include <system_error>

#include "src/storage/file_system.h"

namespace tp::autosave {

class BufferedFile {
public:
  // Large enough that a picture's Base64 text goes out in few system calls.
  static constexpr std::size_t kBufferSize = 1 << 20;

  // Creates or empties `path`; the error of the create call when that fails.
  static std::error_code create(const std::filesystem::path& path, storage::FileSystem& fs,
                                BufferedFile& out);

  BufferedFile();
  BufferedFile(BufferedFile&& other) noexcept;
  BufferedFile& operator=(BufferedFile&& other) noexcept;
  BufferedFile(const BufferedFile&) = delete;
  BufferedFile& operator=(const BufferedFile&) = delete;
  // Closes a file still open, ignoring failures (what was buffered is lost).
  ~BufferedFile();

  // Appends `bytes`; large pieces go straight to the file once the buffer is written out.
  std::error_code write(std::string_view bytes);
  // Appends the padded Base64 text of `bytes`, encoded straight into the buffer. A text of
  // several buffers is encoded into one while a helper thread writes out the other, so the
  // encoding costs little more than the writing; the bytes in the file are the same. The
  // helper is started by the first such text and serves the file until it is finished or
  // discarded.
  std::error_code write_base64(std::span<const std::uint8_t> bytes);
  // Writes out the buffer, flushes the file to the disk and closes it.
  std::error_code finish();
  // Closes the file without writing out the buffer; failures are ignored.
  void discard();

private:
  class PieceWriter;

  static std::error_code write_out(storage::FileSystem& fs, int fd, const char* data, std::size_t size);
  std::error_code drain();

  storage::FileSystem* fs_ = nullptr;
  int fd_ = -1;
  std::unique_ptr<std::array<char, kBufferSize>> buffer_;
  // The second buffer of a long Base64 text, made on first use.
  std::unique_ptr<std::array<char, kBufferSize>> spare_;
  std::size_t used_ = 0;
  // Writes out the spare buffer while the other is filled; between calls nothing is in flight.
  std::unique_ptr<PieceWriter> writer_;
};

}  // namespace tp::autosave
