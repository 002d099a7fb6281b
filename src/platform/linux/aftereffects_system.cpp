// The real seams of the hand-off on Linux: the process table, starting After Effects without
// waiting (a detached thread reaps it, so no zombie is left), the clock, and elevation with
// pkexec.

#include <cerrno>
#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "src/aftereffects/launch.h"
#include "src/aftereffects/process_list.h"
#include "src/aftereffects/script_install.h"

extern char** environ;

namespace tp::ae {

namespace fs = std::filesystem;

namespace {

constexpr const char* kPkexec = "/usr/bin/pkexec";
constexpr const char* kEnv = "/usr/bin/env";

// Starts `argv[0]` (an absolute path) with `argv`; the child's id, or the error.
std::error_code spawn(const std::vector<std::string>& args, pid_t& pid) {
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  // The child keeps the standard handles and nothing else of ours.
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  const int error = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  return error == 0 ? std::error_code{} : std::error_code{error, std::generic_category()};
}

int wait_for(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class LinuxAeSystem final : public AeSystem {
public:
  bool has_open_project() override { return process_table_shows_after_effects("/proc"); }

  std::error_code start(const fs::path& exe, const std::vector<std::string>& args) override {
    std::vector<std::string> argv{exe.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    pid_t pid = 0;
    if (std::error_code ec = spawn(argv, pid)) return ec;
    std::thread([pid] { wait_for(pid); }).detach();
    return {};
  }

  std::chrono::steady_clock::time_point now() override { return std::chrono::steady_clock::now(); }
  void sleep_for(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }

  fs::path temp_dir() override {
    const char* tmp = std::getenv("TMPDIR");
    return tmp != nullptr && *tmp != '\0' ? fs::path(tmp) : fs::path("/tmp");
  }
};

}  // namespace

AeSystem& system_ae() {
  static LinuxAeSystem system;
  return system;
}

Outcome<fs::path> Elevator::own_executable() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return Error{ec.message()};
  return exe;
}

std::vector<std::string> elevated_install_command(const fs::path& exe) {
  std::vector<std::string> argv{kPkexec, kEnv};
  for (const char* variable : {"ProgramW6432", "ProgramFiles"})
    if (const char* value = std::getenv(variable); value != nullptr && *value != '\0')
      argv.push_back(std::string(variable) + "=" + value);
  argv.push_back(exe.string());
  argv.emplace_back(kInstallOnlySwitch);
  return argv;
}

std::optional<int> Elevator::run_install_only(const fs::path& exe) {
  pid_t pid = 0;
  if (spawn(elevated_install_command(exe), pid)) return std::nullopt;
  return wait_for(pid);
}

Elevator& system_elevator() {
  static Elevator elevator;
  return elevator;
}

}  // namespace tp::ae
