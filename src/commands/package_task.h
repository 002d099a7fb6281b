#pragma once
// The one task that moves its work off the worker threads: packaging runs on the blocking
// pool, and the task answers when the job ends, without holding a worker meanwhile.

#include <functional>
#include <string>

#include "src/core/outcome.h"
#include "src/core/records.h"
#include "src/commands/reply.h"
#include "src/commands/task_runtime.h"

namespace tp {

// The packaging work (the body in the program, a stand-in in tests).
using PackageWork = std::function<Outcome<PackageResult>(std::string file, std::string out)>;

// Runs `work` on the blocking pool and answers its result, its error text, or, when it
// stops with a fault, the runtime's description of that fault.
void answer_package_project(Reply reply, TaskRuntime& runtime, std::string file, std::string out,
                            PackageWork work);

}  // namespace tp
