#pragma once
// The table of the program's 53 commands: name, kind and entry code.

#include <span>
#include <string>
#include <string_view>

#include "src/app/host_state.h"
#include "src/commands/args.h"
#include "src/core/call.h"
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

// How large a body a command takes. Most carry names, paths and flags; the byte transfers
// and the commands that carry whole files or manifests as JSON take bulk bodies.
enum class BodySize { small, bulk };

inline constexpr std::size_t kSmallBodyLimit = std::size_t{4} << 20;
inline constexpr std::size_t kBulkBodyLimit = std::size_t{2} << 30;

struct CommandInfo {
  std::string_view name;
  CommandKind kind;
  CommandEntry run;
  BodySize body = BodySize::small;
};

// The largest body (bytes) a call of `name` may carry: its row's size, and the small size for
// every name outside the table (framework commands, unknown names).
std::size_t body_limit(std::string_view name);

// All commands, in no particular order.
std::span<const CommandInfo> command_table();

// The command of exactly this name (bytes compared whole), or nullptr.
const CommandInfo* find_command(std::string_view name);

}  // namespace tp
