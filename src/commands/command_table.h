#pragma once
// The table of the program's 53 commands: name, kind and entry code.

#include <span>
#include <string>
#include <string_view>

#include "src/app/host_state.h"
#include "src/commands/args.h"
#include "src/commands/call.h"
#include "src/commands/reply.h"

namespace tp {

class App;
class TaskRuntime;

// Synchronous commands run on the dispatching (main) thread and answer before it returns;
// asynchronous ones run as a task on the runtime's workers.
enum class CommandKind { sync, async };

// What a command's entry code works with.
struct CommandContext {
  Call& call;
  HostState& state;
  TaskRuntime& runtime;
  Reply& reply;
  ArgReader args;

  // The application handle of the call.
  App& app() const;
  // The decoded header `name`; its error text rejects the call.
  std::string header(std::string_view name) const;
};

// Reads the arguments of one command, runs its body and answers; throws Rejection for an
// argument or header error.
using CommandEntry = void (*)(CommandContext&);

struct CommandInfo {
  std::string_view name;
  CommandKind kind;
  CommandEntry run;
};

// All commands, in no particular order.
std::span<const CommandInfo> command_table();

// The command of exactly this name (bytes compared whole), or nullptr.
const CommandInfo* find_command(std::string_view name);

}  // namespace tp
