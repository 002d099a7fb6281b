#include "src/platform/linux/worker_priority.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <future>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace tp::gtk {
namespace {

// A thread of this process under a name, at a nice value, kept until it is let go.
class NamedThread {
public:
  NamedThread(std::string name, int nice_value) {
    std::promise<int> started;
    auto tid = started.get_future();
    thread_ = std::thread([&started, name, nice_value, this] {
      ::pthread_setname_np(::pthread_self(), name.c_str());
      const auto self = static_cast<int>(::syscall(SYS_gettid));
      ::setpriority(PRIO_PROCESS, static_cast<id_t>(self), nice_value);
      started.set_value(self);
      release_.get_future().wait();
    });
    tid_ = tid.get();
  }
  ~NamedThread() {
    release_.set_value();
    thread_.join();
  }
  NamedThread(const NamedThread&) = delete;
  NamedThread& operator=(const NamedThread&) = delete;

  int nice() const { return ::getpriority(PRIO_PROCESS, static_cast<id_t>(tid_)); }

private:
  std::promise<void> release_;
  std::thread thread_;
  int tid_ = 0;
};

TEST(WorkerPriority, LowersOnlyTheNamedThreadsThatRunAboveIt) {
  // Relative to the test's own priority, so that a run under `nice` tests the same.
  const int own = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
  ASSERT_LE(own, 16) << "the test needs room below its own priority";
  const int target = own + 2;
  NamedThread first(std::string(kWorkerThreadName), own);
  NamedThread second(std::string(kWorkerThreadName), own);
  NamedThread lower(std::string(kWorkerThreadName), target + 1);
  NamedThread other("WebKitWebProces", own);

  EXPECT_EQ(lower_threads_named(::getpid(), kWorkerThreadName, target), 2);
  EXPECT_EQ(first.nice(), target);
  EXPECT_EQ(second.nice(), target);
  EXPECT_EQ(lower.nice(), target + 1);
  EXPECT_EQ(other.nice(), own);
  EXPECT_EQ(::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid))), own);
  // Threads done once are not counted again.
  EXPECT_EQ(lower_threads_named(::getpid(), kWorkerThreadName, target), 0);
  // A process that is gone has no threads to lower.
  EXPECT_EQ(lower_threads_named(0, kWorkerThreadName, target), 0);
}

}  // namespace
}  // namespace tp::gtk
