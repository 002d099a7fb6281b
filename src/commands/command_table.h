#pragma once
// What a command table is made of: each command's name, kind, entry code and body size. The
// program's own table lives in src/app, the one place that wires the areas' bodies in.

#include <span>
#include <string>
#include <string_view>

#include "src/commands/args.h"
#include "src/commands/reply.h"
#include "src/core/call.h"

namespace tp {

class App;
class TaskRuntime;
// The application's state (src/app/host_state.h): only the entry code of src/app reads it.
struct HostState;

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

// The largest body (bytes) a call of `command` may carry.
constexpr std::size_t body_limit(const CommandInfo& command) {
  return command.body == BodySize::bulk ? kBulkBodyLimit : kSmallBodyLimit;
}

}  // namespace tp
