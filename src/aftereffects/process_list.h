#pragma once
// Whether After Effects runs, read from the process table. The window titles that would
// tell whether a project is open are not in the process table, so a running After Effects
// counts as ready and the ping finds out whether it runs scripts.

#include <filesystem>

namespace tp::ae {

// True when a process under `proc_root` (normally "/proc") runs a program file named
// "AfterFX.exe": its command line's first argument, or its second when the first is the
// interpreter of a script or an emulator, ends in that name after "/" or "\".
bool process_table_shows_after_effects(const std::filesystem::path& proc_root);

}  // namespace tp::ae
