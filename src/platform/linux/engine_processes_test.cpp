#include "src/platform/linux/engine_processes.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace tp::gtk {
namespace {

// A child of this process that names itself, then waits to be killed or, when `ends`, ends at
// once and stays unreaped until this object goes.
class NamedChild {
public:
  NamedChild(const char* name, bool ends = false) : pid_(::fork()) {
    if (pid_ == 0) {
      ::prctl(PR_SET_NAME, name);
      if (ends) ::_exit(0);
      for (;;) ::pause();
    }
    if (ends) {
      siginfo_t info{};
      // Waits for its end without reaping it.
      ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT);
    }
  }
  ~NamedChild() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  NamedChild(const NamedChild&) = delete;
  NamedChild& operator=(const NamedChild&) = delete;

  int pid() const { return pid_; }

private:
  pid_t pid_;
};

// The child names itself after it started: polled with a generous deadline.
std::optional<std::string> name_once_set(const NamedChild& child, const std::string& expected) {
  std::optional<std::string> name;
  for (int attempt = 0; attempt < 500; ++attempt) {
    name = living_child_name(child.pid(), ::getpid());
    if (name == expected) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return name;
}

TEST(EngineProcesses, FindsTheLivingChildrenOfAName) {
  const NamedChild web("WebKitWebProces");
  const NamedChild network("WebKitNetworkPr");
  // Parentheses and spaces in a name must not be taken for the fields that follow it.
  const NamedChild odd(") Z 1 (x) S");
  const NamedChild ended("WebKitWebProces", true);
  ASSERT_EQ(name_once_set(web, "WebKitWebProces"), "WebKitWebProces");
  ASSERT_EQ(name_once_set(network, "WebKitNetworkPr"), "WebKitNetworkPr");
  EXPECT_EQ(name_once_set(odd, ") Z 1 (x) S"), ") Z 1 (x) S");

  EXPECT_EQ(living_children_named(::getpid(), kWebProcessName), std::vector<int>{web.pid()});
  EXPECT_EQ(living_children_named(::getpid(), kNetworkProcessName), std::vector<int>{network.pid()});
  // An ended child is no longer living, even before it is reaped.
  EXPECT_EQ(living_child_name(ended.pid(), ::getpid()), std::nullopt);
  // Another process's child, and this process itself, are no children of it.
  EXPECT_EQ(living_child_name(web.pid(), web.pid()), std::nullopt);
  EXPECT_EQ(living_child_name(::getpid(), ::getpid()), std::nullopt);
  // A process that is gone has neither a name nor children.
  EXPECT_EQ(living_child_name(0, ::getpid()), std::nullopt);
  EXPECT_TRUE(living_children_named(0, kWebProcessName).empty());
}

}  // namespace
}  // namespace tp::gtk
