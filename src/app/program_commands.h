#pragma once
// The program's 53 commands: the one table that wires the areas' bodies to their names.

#include <cstddef>
#include <span>
#include <string_view>

#include "src/app/host_state.h"
#include "src/commands/command_table.h"
#include "src/core/call.h"

namespace tp {

class TaskRuntime;

// All commands, in no particular order.
std::span<const CommandInfo> command_table();

// The command of exactly this name (bytes compared whole), or nullptr.
const CommandInfo* find_command(std::string_view name);

// The largest body (bytes) a call of `name` may carry: its row's size, and the small size for
// every name outside the table (framework commands, unknown names).
std::size_t body_limit(std::string_view name);

// Runs the program's command named by the call (see dispatch_command in commands/dispatch.h);
// false, with the call untouched, for any name outside the table.
bool dispatch_command(Call& call, HostState& state, TaskRuntime& runtime);

}  // namespace tp
