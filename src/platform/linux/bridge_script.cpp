#include <nlohmann/json.hpp>

#include "src/platform/linux/internal.h"

namespace tp::gtk {

std::string bridge_script(std::string_view window_label, std::string_view webview_label) {
  constexpr std::string_view placeholder = "__TESSAPLAN_LABELS__";
  std::string script(bridge_source());
  nlohmann::json facts{{"window", window_label}, {"webview", webview_label}};
#ifdef TESSAPLAN_TEST_HOOKS
  // Test builds tell the page, which then installs its own test hooks; release builds never do.
  facts["testHooks"] = true;
#endif
  auto labels = facts.dump();
  // Every occurrence: the bridge's own comments name the placeholder too.
  for (auto at = script.find(placeholder); at != std::string::npos;
       at = script.find(placeholder, at + labels.size()))
    script.replace(at, placeholder.size(), labels);
  return script;
}

}  // namespace tp::gtk
