/*
 * Checks that spawning and waiting report exit codes and terminating signals, and that a missing
 * program gives no_such_file_or_directory. It also checks the argv of the elevated install
 * command.
 */
#include "src/platform/processes.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/platform/aftereffects_system.h"
#include "tests/support/scoped_env.h"

namespace tp::platform {
namespace {

TEST(ChildPrograms, TellTheExitCodeOrTheSignalThatEndedThem) {
  struct Case {
    std::vector<std::string> argv;
    std::optional<int> exit_code;
    int signal;
  };
  const Case cases[] = {
      {{"/bin/true"}, 0, 0},
      {{"/bin/sh", "-c", "exit 3"}, 3, 0},
      {{"/bin/sh", "-c", "kill -TERM $$"}, std::nullopt, 15},
  };
  for (const Case& c : cases) {
    int pid = 0;
    ASSERT_FALSE(spawn_program(c.argv, pid)) << c.argv.back();
    ChildEnd end;
    ASSERT_FALSE(wait_for_child(pid, end)) << c.argv.back();
    EXPECT_EQ(end.exit_code, c.exit_code) << c.argv.back();
    EXPECT_EQ(end.signal, c.signal) << c.argv.back();
  }
  int pid = 0;
  // posix_spawn returns ENOENT, which compares equal to std::errc through the generic category.
  EXPECT_EQ(spawn_program({"/nonexistent/installer"}, pid), std::errc::no_such_file_or_directory);
}

TEST(ElevatedInstallCommand, HandsTheSetRootsAndTheOneSwitchToTheProgramThroughPkexec) {
  // In the expected argv, ProgramW6432 is passed through env, the unset ProgramFiles is left out,
  // and the path containing a quote stays one unquoted argument.
  const tp::test::ScopedEnv a("ProgramW6432", "/opt/pf w");
  const tp::test::ScopedEnv b("ProgramFiles", std::nullopt);
  EXPECT_EQ(elevated_install_command("/opt/O'Neil/tessaplan"),
            (std::vector<std::string>{"/usr/bin/pkexec", "/usr/bin/env", "ProgramW6432=/opt/pf w",
                                      "/opt/O'Neil/tessaplan", "--install-ae-scripts"}));
}

}  // namespace
}  // namespace tp::platform
