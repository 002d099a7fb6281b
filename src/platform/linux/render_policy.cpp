/*
 * Decides whether the web views draw through the GPU, from the setting and from whether a render
 * node exists.
 */
#include "src/platform/linux/render_policy.h"

#include <filesystem>

namespace tp::gtk {

AccelerationPolicy acceleration_policy(const char* setting, bool has_gpu) {
  // A null setting counts as empty, so it falls through to the GPU choice.
  const std::string_view wanted = setting ? setting : "";
  if (wanted == "always") return AccelerationPolicy::always;
  if (wanted == "never") return AccelerationPolicy::never;
  return has_gpu ? AccelerationPolicy::always : AccelerationPolicy::never;
}

bool has_render_node() {
  std::error_code ec;
  // A missing or unreadable /dev/dri sets ec and ends the loop, which reports no GPU.
  for (std::filesystem::directory_iterator it("/dev/dri", ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename().native().starts_with("renderD")) return true;
  return false;
}

}  // namespace tp::gtk
