/*
 * Starts child programs with posix_spawn and waits for them to end, reporting POSIX errors as
 * std::error_code values in the generic category.
 */
#include "src/platform/processes.h"

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace tp::platform {

std::error_code spawn_program(const std::vector<std::string>& argv, int& pid) {
  std::vector<char*> pointers;
  // The pointers borrow argv's strings, which outlive the spawn call.
  for (const std::string& arg : argv) pointers.push_back(const_cast<char*>(arg.c_str()));
  pointers.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  pid_t child = 0;
  // posix_spawn, unlike posix_spawnp, takes pointers[0] as a path and does not search PATH.
  const int error = ::posix_spawn(&child, pointers[0], &actions, nullptr, pointers.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  pid = child;
  return error == 0 ? std::error_code{} : std::error_code{error, std::generic_category()};
}

std::error_code wait_for_child(int pid, ChildEnd& end) {
  int status = 0;
  // Retries when a signal interrupts the wait.
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return {errno, std::generic_category()};
  // A normal exit gives the exit code with signal 0; any other end gives the terminating signal
  // with no exit code.
  end = WIFEXITED(status) ? ChildEnd{WEXITSTATUS(status), 0} : ChildEnd{std::nullopt, WTERMSIG(status)};
  return {};
}

}  // namespace tp::platform
