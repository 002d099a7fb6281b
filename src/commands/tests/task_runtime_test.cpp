/*
 * Tests TaskRuntime, which runs spawned tasks on worker threads and blocking jobs on a pool that
 * still runs while spawned tasks hold every worker, and answer_package_project, which answers a
 * packaging call through a Reply. Meeting and Latch are condition-variable waits with 10 s
 * time-outs, so a scheduling fault fails a test instead of hanging it; eight tasks that must all
 * meet prove that at least eight run at once. Each runtime lives in its own block so its
 * destructor, shown here to finish queued work, runs before the counts are checked.
 */
#include "src/commands/task_runtime.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

#include <gtest/gtest.h>

#include "src/commands/package_task.h"
#include "src/commands/tests/fakes.h"

namespace tp {
namespace {

// Lets threads wait, with a time-out, until `count` of them have arrived.
class Meeting {
public:
  // left_ counts the arrivals still awaited.
  explicit Meeting(int count) : left_(count) {}
  bool arrive_and_wait() {
    std::unique_lock lock(mutex_);
    // The last arrival wakes the rest; "<= 0" lets any arrival past the count pass at once.
    if (--left_ <= 0) all_.notify_all();
    // False means the time-out ran out before everyone came, which callers count as not met.
    return all_.wait_for(lock, std::chrono::seconds(10), [this] { return left_ <= 0; });
  }

private:
  std::mutex mutex_;
  std::condition_variable all_;
  int left_;
};

// Blocks until opened, with a time-out.
class Latch {
public:
  void open() {
    {
      std::lock_guard lock(mutex_);
      // open_ is set under the lock so a waiter testing the predicate cannot miss it; the notify
      // follows outside the lock.
      open_ = true;
    }
    opened_.notify_all();
  }
  bool wait() {
    std::unique_lock lock(mutex_);
    return opened_.wait_for(lock, std::chrono::seconds(10), [this] { return open_; });
  }

private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
};

TEST(TaskRuntime, RunsAtLeastEightTasksAtOnceWhateverItIsAskedFor) {
  Meeting meeting(8);
  std::atomic<int> met{0};
  {
    // One worker is asked for, yet all eight tasks meet, so the runtime runs at least eight tasks
    // at once whatever it is given.
    TaskRuntime runtime(1, 1);
    for (int i = 0; i < 8; ++i)
      runtime.spawn([&] {
        if (meeting.arrive_and_wait()) ++met;
      });
  }
  EXPECT_EQ(met.load(), 8);
}

TEST(TaskRuntime, BlockingPoolRunsWhileEveryWorkerWaits) {
  Latch job_ran;
  std::atomic<int> released{0};
  {
    TaskRuntime runtime;
    for (int i = 0; i < 8; ++i)
      runtime.spawn([&] {
        if (job_ran.wait()) ++released;
      });
    // The eight tasks block on job_ran, so this future becomes ready only if the blocking job runs
    // on some other thread.
    std::future<void> end = runtime.spawn_blocking([&] { job_ran.open(); });
    EXPECT_EQ(end.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  }
  EXPECT_EQ(released.load(), 8);
}

TEST(TaskRuntime, DestructorFinishesQueuedWorkAndWhatItSpawns) {
  std::atomic<int> done{0};
  {
    TaskRuntime runtime;
    // 200 tasks each spawn one more (400), and the blocking job and its callback add one each,
    // giving 402; tasks spawned while the destructor runs still finish.
    for (int i = 0; i < 200; ++i)
      runtime.spawn([&] {
        ++done;
        runtime.spawn([&] { ++done; });
      });
    runtime.spawn_blocking_then([&] { ++done; }, [&](std::exception_ptr) { ++done; });
  }
  EXPECT_EQ(done.load(), 402);
}

TEST(TaskRuntime, BlockingJobCarriesItsFault) {
  TaskRuntime runtime;
  // The job's exception is kept and rethrown by the future's get().
  std::future<void> end = runtime.spawn_blocking([] { throw std::runtime_error("disk gone"); });
  EXPECT_THROW(end.get(), std::runtime_error);
  // describe_fault turns an exception_ptr into the page's text, with the exception's message at
  // the end.
  EXPECT_EQ(TaskRuntime::describe_fault(std::make_exception_ptr(std::runtime_error("disk gone"))),
            "the background job stopped with a fault: disk gone");
}

TEST(TaskRuntime, ATaskThatThrowsDoesNotStopTheRuntime) {
  std::atomic<int> done{0};
  {
    TaskRuntime runtime;
    // The exception is contained in its task; the next task still runs.
    runtime.spawn([] { throw std::runtime_error("bug"); });
    runtime.spawn([&] { ++done; });
  }
  EXPECT_EQ(done.load(), 1);
}

// Answers one packaging task with `work` and returns what the page received.
test::Answer package(PackageWork work, TaskRuntime& runtime) {
  auto log = std::make_shared<test::AnswerLog>();
  answer_package_project(Reply(std::make_unique<test::RecordingResponder>(log), "package_project"), runtime,
                         "/p/a.tspl", "/out.zip", std::move(work));
  // The answer comes from another thread, so the log is waited on before reading.
  EXPECT_TRUE(log->wait());
  return log->answers().at(0);
}

// A PackageResult becomes JSON with files and bytes, an Error becomes a rejection with its text,
// and a throw becomes a rejection with the describe_fault text.
TEST(PackageTask, AnswersResultErrorOrFault) {
  TaskRuntime runtime;
  test::Answer ok = package(
      [](std::string file, std::string out) -> Outcome<PackageResult> {
        EXPECT_EQ(file, "/p/a.tspl");
        EXPECT_EQ(out, "/out.zip");
        return PackageResult{3, 4096};
      },
      runtime);
  EXPECT_EQ(ok.kind, test::Answer::Kind::json);
  EXPECT_EQ(ok.text, R"({"files":3,"bytes":4096})");

  test::Answer failed = package(
      [](std::string, std::string) -> Outcome<PackageResult> { return Error{"Cannot create the zip: x"}; },
      runtime);
  EXPECT_EQ(failed.kind, test::Answer::Kind::error);
  EXPECT_EQ(failed.text, "Cannot create the zip: x");

  test::Answer fault =
      package([](std::string,
                 std::string) -> Outcome<PackageResult> { throw std::runtime_error("zip writer crashed"); },
              runtime);
  EXPECT_EQ(fault.kind, test::Answer::Kind::error);
  EXPECT_EQ(fault.text, "the background job stopped with a fault: zip writer crashed");
}

TEST(PackageTask, HoldsNoWorkerWhileThePackagingRuns) {
  Latch packaging_may_end;
  Meeting workers(8);
  std::atomic<int> met{0};
  auto log = std::make_shared<test::AnswerLog>();
  {
    TaskRuntime runtime;
    // The packaging call itself starts on a worker while its work waits on the latch; eight more
    // tasks must then meet.
    runtime.spawn([&] {
      answer_package_project(Reply(std::make_unique<test::RecordingResponder>(log), "package_project"),
                             runtime, "f", "o", [&](std::string, std::string) -> Outcome<PackageResult> {
                               packaging_may_end.wait();
                               return PackageResult{};
                             });
    });
    for (int i = 0; i < 8; ++i)
      runtime.spawn([&] {
        if (workers.arrive_and_wait()) ++met;
      });
    // All eight workers can meet only if the packaging task left its worker.
    while (met.load() < 8 && log->answers().empty())
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Opening the latch lets the packaging end, so the destructor can finish; a default
    // PackageResult answers zeros.
    packaging_may_end.open();
  }
  EXPECT_EQ(met.load(), 8);
  ASSERT_EQ(log->answers().size(), 1u);
  EXPECT_EQ(log->answers()[0].text, R"({"files":0,"bytes":0})");
}

}  // namespace
}  // namespace tp
