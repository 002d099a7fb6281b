#pragma once
// Starting child programs: always by absolute path with an argument vector, never through a
// shell. The child keeps the standard handles and nothing else of ours.

#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace tp::platform {

// Starts `argv[0]` (an absolute path) with `argv` and this process's environment; `pid`
// receives the child's id.
std::error_code spawn_program(const std::vector<std::string>& argv, int& pid);

// How a child ended: its exit code, or the signal that ended it.
struct ChildEnd {
  std::optional<int> exit_code;
  int signal = 0;
};

// Waits for the child `pid` to end (through interruptions); the system error when it cannot.
std::error_code wait_for_child(int pid, ChildEnd& end);

}  // namespace tp::platform
