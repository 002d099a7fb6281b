/*
 * Runs packaging work on the blocking pool and answers from a worker once it ends. The job and its
 * continuation share the reply and the result slot through shared pointers.
 */
#include "src/commands/package_task.h"

#include <memory>
#include <optional>

namespace tp {

void answer_package_project(Reply reply, TaskRuntime& runtime, std::string file, std::string out,
                            PackageWork work) {
  auto pending = std::make_shared<Reply>(std::move(reply));
  // Filled only when the job returns, so it is read only when no fault came back.
  auto result = std::make_shared<std::optional<Outcome<PackageResult>>>();
  runtime.spawn_blocking_then(
      [result, work = std::move(work), file = std::move(file), out = std::move(out)]() mutable {
        result->emplace(work(std::move(file), std::move(out)));
      },
      [pending, result](std::exception_ptr fault) {
        if (!fault) {
          answer(*pending, std::move(**result));
          return;
        }
        try {
          std::rethrow_exception(fault);
        } catch (const Rejection& rejection) {  // a body that refuses says so in its own words
          pending->error(rejection.text());
        } catch (...) {
          pending->error(TaskRuntime::describe_fault(fault));
        }
      });
}

}  // namespace tp
