/*
 * Tests atomic_write on the real disk and with FileSystem subclasses that each override one call,
 * simulating a locked target, a full disk, a write that takes nothing, and a move that succeeds
 * late. Each test checks both the returned error and what is left on disk: the target's content
 * and whether the temporary file remains.
 */
#include "src/storage/atomic_write.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace tp::storage {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const fs::path& path, std::string_view text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Views the text's bytes without copying; the span is valid only as long as the text is.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A target that stays locked: every move fails, each with its own error so the test can see
// which one is returned.
class LockedTarget : public FileSystem {
public:
  // Returns busy for attempts 1 to 7 and permission denied on the 8th, so the returned error shows
  // it came from the last attempt.
  std::error_code rename(const fs::path&, const fs::path&) override {
    ++attempts;
    return attempts < 8 ? std::make_error_code(std::errc::device_or_resource_busy)
                        : std::make_error_code(std::errc::permission_denied);
  }
  int attempts = 0;
};

// A disk that takes the first bytes and then reports itself full.
class FullDisk : public FileSystem {
public:
  std::error_code write(int fd, const std::uint8_t* data, std::size_t size, std::size_t& written) override {
    // Accepts 4 bytes in total. For "new content" the first call writes "new ", and write_all's
    // next call then fails with no space.
    if (taken_ >= 4) {
      written = 0;
      return std::make_error_code(std::errc::no_space_on_device);
    }
    const std::size_t n = std::min<std::size_t>(size, 4 - taken_);
    taken_ += n;
    return FileSystem::write(fd, data, n, written);
  }

private:
  std::size_t taken_ = 0;
};

// Writes that take nothing and do not say why.
class StalledWrite : public FileSystem {
public:
  // Reports success with zero bytes, which write_all turns into io_error instead of looping
  // forever.
  std::error_code write(int, const std::uint8_t*, std::size_t, std::size_t& written) override {
    written = 0;
    return {};
  }
};

// A move that fails twice and then succeeds.
class BusyTwice : public FileSystem {
public:
  std::error_code rename(const fs::path& from, const fs::path& to) override {
    // Attempts 1 and 2 fail; the 3rd performs the real rename.
    if (++attempts <= 2) return std::make_error_code(std::errc::device_or_resource_busy);
    return FileSystem::rename(from, to);
  }
  int attempts = 0;
};

TEST(AtomicWrite, ReplacesTheTargetAndLeavesNoTemporaryFile) {
  test::TempDir dir;
  const fs::path target = dir / "Film.tspl";
  write_file(target, "old");
  EXPECT_FALSE(atomic_write(target, bytes_of("new content")));
  EXPECT_EQ(read_file(target), "new content");
  EXPECT_FALSE(fs::exists(dir / "Film.tspl.tmp~"));
  // Empty content still creates the target file.
  EXPECT_FALSE(atomic_write(dir / "fresh.png", bytes_of("")));
  EXPECT_TRUE(fs::exists(dir / "fresh.png"));
}

TEST(AtomicWrite, GivesUpOnALockedTargetAfterEightAttemptsAndKeepsItsContent) {
  test::TempDir dir;
  const fs::path target = dir / "Film.tspl";
  write_file(target, "old");
  LockedTarget locked;
  const auto start = std::chrono::steady_clock::now();
  const std::error_code ec = atomic_write(target, bytes_of("new"), locked);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(locked.attempts, 8);
  EXPECT_EQ(ec, std::make_error_code(std::errc::permission_denied));  // the eighth attempt's
  // The back-off sum, 40 ms × (1+2+…+8) = 1440 ms, sets the lower bound.
  EXPECT_GE(waited, 1440ms);
  EXPECT_EQ(read_file(target), "old");
  // After giving up, the temporary file is removed.
  EXPECT_FALSE(fs::exists(dir / "Film.tspl.tmp~"));
}

TEST(AtomicWrite, AMoveThatSucceedsOnALaterAttemptIsASuccess) {
  test::TempDir dir;
  const fs::path target = dir / "a.png";
  BusyTwice busy;
  EXPECT_FALSE(atomic_write(target, bytes_of("png"), busy));
  EXPECT_EQ(busy.attempts, 3);
  EXPECT_EQ(read_file(target), "png");
}

TEST(AtomicWrite, AFullDiskKeepsTheTargetAndLeavesThePartialTemporaryFile) {
  test::TempDir dir;
  const fs::path target = dir / "Film.tspl";
  write_file(target, "old");
  FullDisk full;
  EXPECT_EQ(atomic_write(target, bytes_of("new content"), full),
            std::make_error_code(std::errc::no_space_on_device));
  EXPECT_EQ(read_file(target), "old");
  // A write failure returns before any move, so the partial temporary file is not cleaned up.
  EXPECT_EQ(read_file(dir / "Film.tspl.tmp~"), "new ");
}

TEST(AtomicWrite, AWriteThatTakesNothingIsAnError) {
  test::TempDir dir;
  StalledWrite stalled;
  EXPECT_EQ(atomic_write(dir / "x.png", bytes_of("abc"), stalled), std::make_error_code(std::errc::io_error));
  // Nothing is moved when the temporary cannot be written.
  EXPECT_FALSE(fs::exists(dir / "x.png"));
}

TEST(AtomicWrite, AFolderThatCannotHoldTheTemporaryFileFailsAtOnce) {
  test::TempDir dir;
  // Creating the temporary in a missing folder fails on its first open, so no move or retry
  // happens.
  EXPECT_EQ(atomic_write(dir / "missing" / "x.png", bytes_of("abc")),
            std::make_error_code(std::errc::no_such_file_or_directory));
}

}  // namespace
}  // namespace tp::storage
