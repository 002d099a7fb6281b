#pragma once
// Shared pieces of the save, open and import tests: host messages in English, and small
// helpers for files on disk.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "config/app_context.h"
#include "src/core/call.h"
#include "src/i18n/ui_language.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace tp::storage::test {

namespace fs = std::filesystem;

// Reports "en" as the UI language once per test program, its language file kept in a
// private folder.
class EnglishMessages : public ::testing::Environment {
public:
  void SetUp() override {
    data_home_ = std::make_unique<tp::test::TempDir>();
    data_env_ = std::make_unique<tp::test::ScopedEnv>("XDG_DATA_HOME", data_home_->path().string());
    AppContext app;
    app.identifier = "com.mirel.tessaplan";
    i18n::set_ui_language(app, "en");
  }
  void TearDown() override {
    data_env_.reset();
    data_home_.reset();
  }

private:
  std::unique_ptr<tp::test::TempDir> data_home_;
  std::unique_ptr<tp::test::ScopedEnv> data_env_;
};

inline ::testing::Environment* const english_messages =
    ::testing::AddGlobalTestEnvironment(new EnglishMessages);

inline std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void write_file(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

inline Bytes bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

inline Payload raw(std::string_view text) { return bytes(text); }

// The inode of a file: a rewrite through a temporary file gives a new one.
inline ino_t inode_of(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

}  // namespace tp::storage::test
