#pragma once
// The program's one start function.

#include <string>
#include <vector>

namespace tp {

// The exit code of a fatal start-up failure.
inline constexpr int kFatalStartCode = 101;

// Runs the program with its command line (program path first) and answers the process's exit
// code: the install-only mode when an argument is exactly "--install-ae-scripts", otherwise
// the application until it exits.
int run(const std::vector<std::string>& args);

// True when the command line asks for the install-only mode.
bool is_install_only(const std::vector<std::string>& args);

}  // namespace tp
