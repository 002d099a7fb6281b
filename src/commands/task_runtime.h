#pragma once
// The asynchronous runtime of the host: a pool of worker threads for the asynchronous
// commands (each holds its worker while its body waits) and a separate blocking pool.

#include <cstddef>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <string>

namespace tp {

class TaskRuntime {
public:
  // `workers` is never derived from the core count: dialogs and waits hold a worker.
  // Fewer than 8 workers or no blocking thread are raised to those minimums.
  explicit TaskRuntime(std::size_t workers = 8, std::size_t blocking = 4);
  ~TaskRuntime();  // finishes queued work, then joins every thread
  TaskRuntime(const TaskRuntime&) = delete;
  TaskRuntime& operator=(const TaskRuntime&) = delete;

  // Runs `task` on a worker thread; detached.
  void spawn(std::function<void()> task);
  // Runs `job` on the blocking pool; the future carries its end (or its exception).
  std::future<void> spawn_blocking(std::function<void()> job);
  // Runs `job` on the blocking pool, then `then` on a worker thread with the fault that
  // stopped the job (null when it returned): a task waits for the job without holding a
  // worker thread meanwhile.
  void spawn_blocking_then(std::function<void()> job, std::function<void(std::exception_ptr)> then);

  // The text that describes a job stopped by `fault`.
  static std::string describe_fault(std::exception_ptr fault);

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tp
