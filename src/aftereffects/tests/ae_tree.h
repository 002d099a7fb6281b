#pragma once
// Test trees of After Effects installations: "<root>/Adobe/<name>/Support Files/AfterFX.exe"
// under temporary program-files roots named by ProgramW6432 and ProgramFiles.

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "src/aftereffects/discovery.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace tp::ae::test {

// Makes the installation folder `name` under `root` with its program file; answers the
// program file's path.
inline std::filesystem::path add_install(const std::filesystem::path& root, const std::string& name) {
  const std::filesystem::path support = root / "Adobe" / name / "Support Files";
  std::filesystem::create_directories(support);
  std::ofstream(support / std::string(kAfterFxName)) << "#!/bin/sh\n";
  return support / std::string(kAfterFxName);
}

// Two program-files roots for one test, with the environment pointing at them.
class AeRoots {
public:
  AeRoots()
      : w6432_("ProgramW6432", (dir_ / "w6432").string()), files_("ProgramFiles", (dir_ / "files").string()) {
  }
  std::filesystem::path w6432() const { return dir_ / "w6432"; }
  std::filesystem::path files() const { return dir_ / "files"; }
  const tp::test::TempDir& dir() const { return dir_; }

private:
  tp::test::TempDir dir_;
  tp::test::ScopedEnv w6432_;
  tp::test::ScopedEnv files_;
};

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace tp::ae::test
