#include "src/autosave/buffered_file.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "src/core/base64.h"

namespace tp::autosave {

std::error_code BufferedFile::create(const std::filesystem::path& path, storage::FileSystem& fs,
                                     BufferedFile& out) {
  int fd = -1;
  if (std::error_code ec = fs.create(path, fd)) return ec;
  out.discard();
  out.fs_ = &fs;
  out.fd_ = fd;
  out.buffer_ = std::make_unique<std::array<char, kBufferSize>>();
  out.used_ = 0;
  return {};
}

BufferedFile::BufferedFile(BufferedFile&& other) noexcept
    : fs_(other.fs_), fd_(std::exchange(other.fd_, -1)), buffer_(std::move(other.buffer_)),
      used_(other.used_) {}

BufferedFile& BufferedFile::operator=(BufferedFile&& other) noexcept {
  if (this != &other) {
    discard();
    fs_ = other.fs_;
    fd_ = std::exchange(other.fd_, -1);
    buffer_ = std::move(other.buffer_);
    used_ = other.used_;
  }
  return *this;
}

BufferedFile::~BufferedFile() { discard(); }

std::error_code BufferedFile::write(std::string_view bytes) {
  if (used_ + bytes.size() <= kBufferSize) {
    std::memcpy(buffer_->data() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
    return {};
  }
  if (std::error_code ec = drain()) return ec;
  if (bytes.size() >= kBufferSize) return write_out(bytes.data(), bytes.size());
  std::memcpy(buffer_->data(), bytes.data(), bytes.size());
  used_ = bytes.size();
  return {};
}

std::error_code BufferedFile::write_base64(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    // Whole groups of three bytes while more follow, so that the pieces make one text.
    const std::size_t room = (kBufferSize - used_) / 4 * 3;
    if (room == 0) {
      if (std::error_code ec = drain()) return ec;
      continue;
    }
    const std::size_t take = std::min(room, bytes.size());
    base64::encode_to(bytes.first(take), buffer_->data() + used_);
    used_ += base64::encoded_size(take);
    bytes = bytes.subspan(take);
  }
  return {};
}

std::error_code BufferedFile::finish() {
  std::error_code ec = drain();
  if (!ec) ec = fs_->sync(fd_);
  const int fd = std::exchange(fd_, -1);
  const std::error_code closed = fs_->close(fd);
  return ec ? ec : closed;
}

void BufferedFile::discard() {
  if (fd_ >= 0) fs_->close(std::exchange(fd_, -1));
  used_ = 0;
}

std::error_code BufferedFile::drain() {
  const std::size_t size = std::exchange(used_, 0);
  return write_out(buffer_->data(), size);
}

std::error_code BufferedFile::write_out(const char* data, std::size_t size) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
  std::size_t done = 0;
  while (done < size) {
    std::size_t written = 0;
    const std::error_code ec = fs_->write(fd_, bytes + done, size - done, written);
    if (ec == std::errc::interrupted) continue;
    if (ec) return ec;
    // A write that takes nothing would loop for ever; the disk is as good as full.
    if (written == 0) return std::make_error_code(std::errc::io_error);
    done += written;
  }
  return {};
}

}  // namespace tp::autosave
