#pragma once
// The program's command dispatcher: finds a command by name and runs it on the calling
// (main) thread or hands the whole call to a task of the runtime.

#include "src/app/host_state.h"
#include "src/core/call.h"

namespace tp {

class TaskRuntime;

// True for every name of the command table: the call has been answered (synchronous) or
// moved into a task that will answer it (asynchronous). False for any other name: the
// call is left untouched and the caller rejects it as not found. Tasks keep references to
// `state` and `runtime`: the state must outlive the runtime, whose destructor drains them.
bool dispatch_command(Call& call, HostState& state, TaskRuntime& runtime);

}  // namespace tp
