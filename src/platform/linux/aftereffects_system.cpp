// The real seams of the hand-off on Linux: the process table, starting After Effects without
// waiting (a detached thread reaps it, so no zombie is left), the clock, and elevation with
// pkexec.

#include "src/platform/aftereffects_system.h"

#include <cstdlib>
#include <thread>

#include "src/aftereffects/process_list.h"
#include "src/platform/processes.h"

namespace tp::platform {

namespace fs = std::filesystem;

namespace {

constexpr const char* kPkexec = "/usr/bin/pkexec";
constexpr const char* kEnv = "/usr/bin/env";

// The exit code of the child `pid`, or -1 when it cannot be waited for or a signal ended it.
int exit_code_of(int pid) {
  ChildEnd end;
  if (wait_for_child(pid, end)) return -1;
  return end.exit_code.value_or(-1);
}

class LinuxAeSystem final : public ae::AeSystem {
public:
  bool has_open_project() override { return ae::process_table_shows_after_effects("/proc"); }

  std::error_code start(const fs::path& exe, const std::vector<std::string>& args) override {
    std::vector<std::string> argv{exe.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    int pid = 0;
    if (std::error_code ec = spawn_program(argv, pid)) return ec;
    std::thread([pid] { exit_code_of(pid); }).detach();
    return {};
  }

  std::chrono::steady_clock::time_point now() override { return std::chrono::steady_clock::now(); }
  void sleep_for(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }

  fs::path temp_dir() override {
    const char* tmp = std::getenv("TMPDIR");
    return tmp != nullptr && *tmp != '\0' ? fs::path(tmp) : fs::path("/tmp");
  }
};

class LinuxElevator final : public ae::Elevator {
public:
  Outcome<fs::path> own_executable() override {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return Error{ec.message()};
    return exe;
  }

  std::optional<int> run_install_only(const fs::path& exe) override {
    int pid = 0;
    if (spawn_program(elevated_install_command(exe), pid)) return std::nullopt;
    return exit_code_of(pid);
  }
};

}  // namespace

ae::AeSystem& ae_system() {
  static LinuxAeSystem system;
  return system;
}

ae::Elevator& ae_elevator() {
  static LinuxElevator elevator;
  return elevator;
}

std::vector<std::string> elevated_install_command(const fs::path& exe) {
  std::vector<std::string> argv{kPkexec, kEnv};
  for (const char* variable : {"ProgramW6432", "ProgramFiles"})
    if (const char* value = std::getenv(variable); value != nullptr && *value != '\0')
      argv.push_back(std::string(variable) + "=" + value);
  argv.push_back(exe.string());
  argv.emplace_back(ae::kInstallOnlySwitch);
  return argv;
}

}  // namespace tp::platform
