#pragma once
// What the host does with a page's navigation: our own pages load, outside addresses that
// the page asked to open in a new window go to the system opener, everything else is refused.

#include <string_view>

namespace tp {

enum class NavigationVerdict { Allow, OpenExternally, Refuse };

// `new_window` is true when the page asked for a new window (a link with target "_blank",
// a click with Ctrl or Shift held, window.open). New windows of our own pages are refused:
// the page creates its windows through the host, which loads only app-relative URLs.
NavigationVerdict navigation_verdict(std::string_view uri, bool new_window);

}  // namespace tp
