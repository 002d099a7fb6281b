/*
 * Checks navigation_verdict against a table of addresses, each tried either as a same-window load
 * or as a new-window request.
 */
#include "src/platform/navigation.h"

#include <gtest/gtest.h>

namespace tp {
namespace {

TEST(Navigation, OwnPagesLoadOutsideAddressesGoToTheOpenerOnlyFromNewWindows) {
  struct Case {
    const char* uri;
    bool new_window;
    NavigationVerdict verdict;
  };
  // The same address can get opposite verdicts: https is refused in place but opened externally
  // from a new window, while the app's own page is allowed in place and refused as a new window.
  const Case cases[] = {
      {"tessaplan://localhost/index.html", false, NavigationVerdict::Allow},
      {"tessaplan://localhost/index.html?view=hub#x", false, NavigationVerdict::Allow},
      {"http://127.0.0.1:8000/", false, NavigationVerdict::Refuse},
      {"https://example.com/", false, NavigationVerdict::Refuse},
      {"file:///etc/passwd", false, NavigationVerdict::Refuse},
      {"about:blank", false, NavigationVerdict::Refuse},
      {"tessaplan://other/index.html", false, NavigationVerdict::Refuse},
      {"https://example.com/", true, NavigationVerdict::OpenExternally},
      {"HTTP://example.com/", true, NavigationVerdict::OpenExternally},
      {"mailto:a@example.com", true, NavigationVerdict::OpenExternally},
      {"tel:+81-3-0000", true, NavigationVerdict::OpenExternally},
      {"file:///etc/passwd", true, NavigationVerdict::Refuse},
      {"javascript:alert(1)", true, NavigationVerdict::Refuse},
      {"tessaplan://localhost/index.html", true, NavigationVerdict::Refuse},
  };
  // One loop covers every row, so the streamed address and flag identify which row failed.
  for (const auto& c : cases)
    EXPECT_EQ(navigation_verdict(c.uri, c.new_window), c.verdict) << c.uri << " new window " << c.new_window;
}

}  // namespace
}  // namespace tp
