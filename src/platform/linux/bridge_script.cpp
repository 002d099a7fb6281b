#include <nlohmann/json.hpp>

#include "src/platform/linux/internal.h"

namespace tp::gtk {

std::string bridge_script(std::string_view window_label, std::string_view webview_label) {
  constexpr std::string_view placeholder = "__TESSAPLAN_LABELS__";
  std::string script(bridge_source());
  auto labels = nlohmann::json{{"window", window_label}, {"webview", webview_label}}.dump();
  // Every occurrence: the bridge's own comments name the placeholder too.
  for (auto at = script.find(placeholder); at != std::string::npos; at = script.find(placeholder, at + labels.size()))
    script.replace(at, placeholder.size(), labels);
  return script;
}

}  // namespace tp::gtk
