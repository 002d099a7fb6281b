/*
 * Checks that is_install_only accepts the switch only as a whole argument in exact case, wherever
 * it stands after the program path.
 */
#include "src/app/run.h"

#include <gtest/gtest.h>

namespace tp {
namespace {

TEST(InstallOnlySwitch, IsOnlyTheExactWholeArgument) {
  struct Case {
    std::vector<std::string> args;
    bool install_only;
  };
  const Case cases[] = {
      {{"tessaplan", "--install-ae-scripts"}, true},
      {{"tessaplan", "/home/u/p/p.tspl", "--install-ae-scripts"}, true},
      {{"tessaplan", "--install-ae-scripts", "/home/u/p/p.tspl"}, true},
      {{"tessaplan"}, false},
      {{"tessaplan", "--INSTALL-AE-SCRIPTS"}, false},
      {{"tessaplan", "--install-ae-scripts=1"}, false},
      {{"tessaplan", "-install-ae-scripts"}, false},
      {{"tessaplan", " --install-ae-scripts"}, false},
  };
  for (const auto& c : cases) {
    std::string joined;
    // The joined arguments go into the failure message, so a failing case can be told from the
    // others.
    for (const auto& a : c.args) joined += a + " ";
    EXPECT_EQ(is_install_only(c.args), c.install_only) << joined;
  }
}

}  // namespace
}  // namespace tp
