#pragma once
// What the autosave tests share: English messages, a project folder, files on disk, and a
// file system that fails one chosen call.

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "src/export/tests/host_language.h"
#include "src/storage/file_system.h"
#include "tests/support/temp_dir.h"

namespace tp::autosave::test {

namespace fs = std::filesystem;

inline std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_file(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// The names in a folder, sorted; empty when it does not exist.
inline std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Sets a file's modification time to `seconds` after 2024-01-01 (no sleeping between files).
inline void set_age(const fs::path& path, int seconds) {
  constexpr time_t k2024 = 1704067200;
  const struct timespec times[2] = {{k2024 + seconds, 0}, {k2024 + seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// A file system whose chosen call fails with `error` (each call counted).
class FailingFileSystem : public storage::FileSystem {
public:
  enum class Call { none, write, sync, rename, remove };
  FailingFileSystem(Call call, std::errc error, std::string_view path_part = {})
      : call_(call), error_(std::make_error_code(error)), path_part_(path_part) {}

  std::error_code write(int fd, const std::uint8_t* data, std::size_t size, std::size_t& written) override {
    ++writes;
    if (call_ == Call::write && writes > writes_before_failure) {
      written = 0;
      return error_;
    }
    return FileSystem::write(fd, data, size, written);
  }
  std::error_code sync(int fd) override { return call_ == Call::sync ? error_ : FileSystem::sync(fd); }
  std::error_code rename(const fs::path& from, const fs::path& to) override {
    ++renames;
    return call_ == Call::rename ? error_ : FileSystem::rename(from, to);
  }
  std::error_code remove(const fs::path& path) override {
    if (call_ == Call::remove && path.string().find(path_part_) != std::string::npos) return error_;
    return FileSystem::remove(path);
  }

  int writes = 0;
  int renames = 0;
  // Writes that succeed before the failing call fails.
  int writes_before_failure = 0;

private:
  Call call_;
  std::error_code error_;
  std::string path_part_;
};

// English messages and a fresh folder for each test.
class AutosaveTest : public testing::Test {
protected:
  exports::test::HostLanguage english{"en"};
  tp::test::TempDir temp;
  fs::path project = temp / "Film";
  fs::path saves = project / "Auto Saves";
};

}  // namespace tp::autosave::test
