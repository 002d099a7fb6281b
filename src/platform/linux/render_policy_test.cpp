/*
 * A table test of acceleration_policy: an exact "always" or "never" wins, and any other text,
 * including an empty one or one with different capitals, falls back to whether there is a GPU.
 */
#include "src/platform/linux/render_policy.h"

#include <gtest/gtest.h>

namespace tp::gtk {
namespace {

TEST(AccelerationPolicy, TheSettingWinsElseTheGpuDecides) {
  struct Case {
    const char* setting;
    bool has_gpu;
    AccelerationPolicy policy;
  };
  const Case cases[] = {
      {nullptr, false, AccelerationPolicy::never},
      {nullptr, true, AccelerationPolicy::always},
      {"always", false, AccelerationPolicy::always},
      {"never", true, AccelerationPolicy::never},
      // Anything else is no setting at all.
      {"", false, AccelerationPolicy::never},
      {"Never", true, AccelerationPolicy::always},
      {"on-demand", false, AccelerationPolicy::never},
  };
  // The failure message prints the setting ("(unset)" for null) and has_gpu.
  for (const Case& c : cases)
    EXPECT_EQ(acceleration_policy(c.setting, c.has_gpu), c.policy)
        << (c.setting ? c.setting : "(unset)") << " " << c.has_gpu;
}

}  // namespace
}  // namespace tp::gtk
