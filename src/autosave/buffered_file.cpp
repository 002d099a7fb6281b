#include "src/autosave/buffered_file.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "src/core/base64.h"

namespace tp::autosave {

// Writes out one piece at a time on its own thread. The memory of a piece handed over stays
// untouched until `wait` answers; the thread ends with the object, after its last piece.
class BufferedFile::PieceWriter {
public:
  PieceWriter() : thread_([this] { run(); }) {}
  PieceWriter(const PieceWriter&) = delete;
  PieceWriter& operator=(const PieceWriter&) = delete;
  ~PieceWriter() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }

  // Waits until the piece handed over last is written; answers its error.
  std::error_code wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !piece_; });
    return std::exchange(error_, {});
  }

  // Hands over a piece for `fd`; the one before must have been waited for.
  void start(storage::FileSystem& fs, int fd, const char* data, std::size_t size) {
    {
      std::lock_guard lock(mutex_);
      piece_ = Piece{&fs, fd, data, size};
    }
    changed_.notify_all();
  }

private:
  struct Piece {
    storage::FileSystem* fs;
    int fd;
    const char* data;
    std::size_t size;
  };

  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return piece_ || stopping_; });
      if (!piece_) return;
      const Piece piece = *piece_;
      lock.unlock();
      const std::error_code ec = write_out(*piece.fs, piece.fd, piece.data, piece.size);
      lock.lock();
      error_ = ec;
      piece_.reset();
      changed_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<Piece> piece_;
  std::error_code error_;
  bool stopping_ = false;
  std::thread thread_;  // last: it starts once everything it uses is made
};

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
      spare_(std::move(other.spare_)), used_(other.used_), writer_(std::move(other.writer_)) {}

BufferedFile& BufferedFile::operator=(BufferedFile&& other) noexcept {
  if (this != &other) {
    discard();
    fs_ = other.fs_;
    fd_ = std::exchange(other.fd_, -1);
    buffer_ = std::move(other.buffer_);
    spare_ = std::move(other.spare_);
    used_ = other.used_;
    writer_ = std::move(other.writer_);
  }
  return *this;
}

BufferedFile::BufferedFile() = default;

BufferedFile::~BufferedFile() { discard(); }

std::error_code BufferedFile::write(std::string_view bytes) {
  if (used_ + bytes.size() <= kBufferSize) {
    std::memcpy(buffer_->data() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
    return {};
  }
  if (std::error_code ec = drain()) return ec;
  if (bytes.size() >= kBufferSize) return write_out(*fs_, fd_, bytes.data(), bytes.size());
  std::memcpy(buffer_->data(), bytes.data(), bytes.size());
  used_ = bytes.size();
  return {};
}

std::error_code BufferedFile::write_base64(std::span<const std::uint8_t> bytes) {
  // A text shorter than a few buffers stays on this thread: handing it over would cost more.
  PieceWriter* writer = nullptr;
  if (base64::encoded_size(bytes.size()) >= 2 * kBufferSize) {
    if (!spare_) spare_ = std::make_unique<std::array<char, kBufferSize>>();
    if (!writer_) writer_ = std::make_unique<PieceWriter>();
    writer = writer_.get();
  }
  while (!bytes.empty()) {
    // Whole groups of three bytes while more follow, so that the pieces make one text.
    const std::size_t room = (kBufferSize - used_) / 4 * 3;
    if (room == 0) {
      if (writer) {
        // The spare buffer is free once its piece is written; it becomes the one filled.
        if (std::error_code ec = writer->wait()) return ec;
        std::swap(buffer_, spare_);
        writer->start(*fs_, fd_, spare_->data(), std::exchange(used_, 0));
      } else if (std::error_code ec = drain()) {
        return ec;
      }
      continue;
    }
    const std::size_t take = std::min(room, bytes.size());
    base64::encode_to(bytes.first(take), buffer_->data() + used_);
    used_ += base64::encoded_size(take);
    bytes = bytes.subspan(take);
  }
  return writer ? writer->wait() : std::error_code{};
}

std::error_code BufferedFile::finish() {
  writer_.reset();
  std::error_code ec = drain();
  if (!ec) ec = fs_->sync(fd_);
  const int fd = std::exchange(fd_, -1);
  const std::error_code closed = fs_->close(fd);
  return ec ? ec : closed;
}

void BufferedFile::discard() {
  writer_.reset();
  if (fd_ >= 0) fs_->close(std::exchange(fd_, -1));
  used_ = 0;
}

std::error_code BufferedFile::drain() {
  const std::size_t size = std::exchange(used_, 0);
  return write_out(*fs_, fd_, buffer_->data(), size);
}

std::error_code BufferedFile::write_out(storage::FileSystem& fs, int fd, const char* data, std::size_t size) {
  return storage::write_all(fs, fd, {reinterpret_cast<const std::uint8_t*>(data), size});
}

}  // namespace tp::autosave
