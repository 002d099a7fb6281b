#pragma once
// Running one command of a table: on the calling (main) thread, or as a task of the runtime
// that gets the whole call.

#include "src/commands/command_table.h"
#include "src/core/call.h"

namespace tp {

class TaskRuntime;

// Runs `command` for `call` and answers it once, whatever happens: true, and the call has been
// answered (synchronous) or moved into a task that will answer it (asynchronous). False when
// `command` is null (no command of that name): the call is left untouched and the caller
// rejects it as not found. Tasks keep references to `state` and `runtime`: the state must
// outlive the runtime, whose destructor drains them.
bool dispatch_command(const CommandInfo* command, Call& call, HostState& state, TaskRuntime& runtime);

}  // namespace tp
