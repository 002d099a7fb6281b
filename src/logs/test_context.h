#pragma once
// What the logs tests share: a configuration and HOME and XDG_* pointed at fresh folders.

#include <fstream>
#include <iterator>
#include <string>

#include "config/app_context.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace tp::logs::test {

// The whole content of a file, or nothing when it cannot be read.
inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class LogsFolders {
public:
  tp::test::TempDir home;
  tp::test::TempDir state;
  tp::test::ScopedEnv home_env{"HOME", home.path().string()};
  tp::test::ScopedEnv state_env{"XDG_STATE_HOME", state.path().string()};
  AppContext app = [] {
    AppContext context;
    context.product_name = "Tessaplan";
    context.version = "0.5.3";
    context.identifier = "com.mirel.tessaplan";
    return context;
  }();
  std::filesystem::path log_dir = state / "com.mirel.tessaplan" / "logs";
};

}  // namespace tp::logs::test
