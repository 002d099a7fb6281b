/*
 * Decides a page's navigation. Same-window loads need the host's own page, and new-window requests
 * need an outside scheme so they can go to the system opener.
 */
#include "src/platform/navigation.h"

#include <array>

#include "src/core/text.h"
#include "src/platform/ipc_gate.h"

namespace tp {

namespace {

// The schemes the system opener takes from a page.
bool is_outside_address(std::string_view uri) {
  constexpr std::array<std::string_view, 4> schemes = {"http:", "https:", "mailto:", "tel:"};
  for (auto scheme : schemes)
    if (starts_with_ignoring_ascii_case(uri, scheme)) return true;
  return false;
}

}  // namespace

NavigationVerdict navigation_verdict(std::string_view uri, bool new_window) {
  if (new_window)
    return is_outside_address(uri) ? NavigationVerdict::OpenExternally : NavigationVerdict::Refuse;
  return is_own_page(uri) ? NavigationVerdict::Allow : NavigationVerdict::Refuse;
}

}  // namespace tp
