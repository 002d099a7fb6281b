/*
 * Runs queued callables on two fixed sets of threads, one for tasks and one for blocking jobs,
 * sharing one mutex and one count of unfinished items. post raises the count before queuing; a
 * thread lowers it only after its item and everything the item captured are destroyed. The
 * destructor waits for zero, sets stopping, wakes both pools and joins every thread.
 */
#include "src/commands/task_runtime.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace tp {

// Two pools under one lock and one count of unfinished items, so that the destructor can
// wait until nothing is queued or running in either pool, including items that running
// ones spawn (a blocking job's continuation, for one), before it stops the threads.
struct TaskRuntime::Impl {
  struct Pool {
    std::deque<std::function<void()>> queue;
    std::condition_variable ready;
    std::vector<std::thread> threads;
  };

  std::mutex mutex;
  std::condition_variable idle;
  std::size_t unfinished = 0;
  bool stopping = false;
  Pool workers;
  Pool blocking;

  void start(Pool& pool, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) pool.threads.emplace_back([this, &pool] { run(pool); });
  }

  void post(Pool& pool, std::function<void()> item) {
    {
      std::lock_guard lock(mutex);
      ++unfinished;
      pool.queue.push_back(std::move(item));
    }
    pool.ready.notify_one();
  }

  void run(Pool& pool) {
    for (;;) {
      std::function<void()> item;
      {
        std::unique_lock lock(mutex);
        pool.ready.wait(lock, [&] { return stopping || !pool.queue.empty(); });
        // The wait ends on an empty queue only when stopping, so a thread drains its queue before
        // it exits.
        if (pool.queue.empty()) return;
        item = std::move(pool.queue.front());
        pool.queue.pop_front();
      }
      try {
        item();
      } catch (const std::exception& e) {
        std::fprintf(stderr, "tessaplan: a detached task ended with an exception: %s\n", e.what());
      } catch (...) {
        std::fprintf(stderr, "tessaplan: a detached task ended with an unknown exception\n");
      }
      item = nullptr;  // what the task held (a call, its answer) goes before it counts as done
      std::lock_guard lock(mutex);
      // Whichever thread finishes the last item wakes the destructor.
      if (--unfinished == 0) idle.notify_all();
    }
  }
};

TaskRuntime::TaskRuntime(std::size_t workers, std::size_t blocking) : impl_(std::make_unique<Impl>()) {
  // TaskRuntime(2, 0) starts 8 workers and 1 blocking thread.
  impl_->start(impl_->workers, std::max<std::size_t>(workers, 8));
  impl_->start(impl_->blocking, std::max<std::size_t>(blocking, 1));
}

TaskRuntime::~TaskRuntime() {
  {
    std::unique_lock lock(impl_->mutex);
    // Stopping is set only at zero, so every item queued so far, and each one those items post,
    // runs before the threads are told to exit.
    impl_->idle.wait(lock, [this] { return impl_->unfinished == 0; });
    impl_->stopping = true;
  }
  impl_->workers.ready.notify_all();
  impl_->blocking.ready.notify_all();
  for (auto* pool : {&impl_->workers, &impl_->blocking})
    for (auto& thread : pool->threads) thread.join();
}

void TaskRuntime::spawn(std::function<void()> task) { impl_->post(impl_->workers, std::move(task)); }

std::future<void> TaskRuntime::spawn_blocking(std::function<void()> job) {
  // Held by a shared pointer so the copyable std::function can carry the move-only packaged_task;
  // an exception of the job goes into the future, not the thread's catch.
  auto packaged = std::make_shared<std::packaged_task<void()>>(std::move(job));
  std::future<void> end = packaged->get_future();
  impl_->post(impl_->blocking, [packaged] { (*packaged)(); });
  return end;
}

void TaskRuntime::spawn_blocking_then(std::function<void()> job,
                                      std::function<void(std::exception_ptr)> then) {
  impl_->post(impl_->blocking, [this, job = std::move(job), then = std::move(then)]() mutable {
    std::exception_ptr fault;
    try {
      job();
    } catch (...) {
      fault = std::current_exception();
    }
    // Posted while this item still counts as unfinished, so the destructor cannot see zero between
    // the job and its continuation.
    spawn([then = std::move(then), fault] { then(fault); });
  });
}

std::string TaskRuntime::describe_fault(std::exception_ptr fault) {
  try {
    // A null fault throws nothing and falls through to the plain text.
    if (fault) std::rethrow_exception(fault);
  } catch (const std::exception& e) {
    return std::string("the background job stopped with a fault: ") + e.what();
  } catch (...) {
    return "the background job stopped with an unknown fault";
  }
  return "the background job stopped with a fault";
}

}  // namespace tp
