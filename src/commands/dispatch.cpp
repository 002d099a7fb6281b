#include "src/commands/dispatch.h"

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "src/commands/json_payload.h"
#include "src/commands/raw_body.h"
#include "src/commands/reply.h"
#include "src/commands/task_runtime.h"

namespace tp {

namespace {

// Reads the call's body, runs the command's entry code and makes sure the call is answered
// once, whatever happens: a body that cannot be read or decoded, an argument or header error
// and an exception of a body become the call's error. For an asynchronous command all of
// this happens in its task, off the main thread.
void run_command(const CommandInfo& command, Call& call, HostState& state, TaskRuntime& runtime) {
  Reply reply(std::move(call.responder), call.name);
  try {
    if (std::optional<std::string> unreadable = take_call_body(call, body_limit(command))) {
      reply.error(*unreadable);
      return;
    }
    CommandContext context{call, state, runtime, reply, ArgReader(call)};
    command.run(context);
  } catch (const Rejection& rejection) {
    reply.error(rejection.text());
  } catch (const std::exception& e) {
    reply.error("command " + call.name + " failed: " + e.what());
  } catch (...) {
    reply.error("command " + call.name + " failed");
  }
}

}  // namespace

App& CommandContext::app() const {
  if (call.app == nullptr) throw std::logic_error("the call carries no application handle");
  return *call.app;
}

std::string CommandContext::header(std::string_view name) const {
  Outcome<std::string> value = read_ipc_header(call.headers, name);
  if (!value.ok()) throw Rejection(value.error());
  return std::move(value).value();
}

bool dispatch_command(const CommandInfo* command, Call& call, HostState& state, TaskRuntime& runtime) {
  if (command == nullptr) return false;
  if (command->kind == CommandKind::sync) {
    run_command(*command, call, state, runtime);
    return true;
  }
  auto task_call = std::make_shared<Call>(std::move(call));
  try {
    runtime.spawn(
        [command, task_call, &state, &runtime] { run_command(*command, *task_call, state, runtime); });
  } catch (...) {
    Reply(std::move(task_call->responder), task_call->name)
        .error("command " + task_call->name + " could not be started");
  }
  return true;
}

}  // namespace tp
