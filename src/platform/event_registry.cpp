/*
 * Keeps the pages' event listeners in one list, each with its event, window, webview, optional
 * target and handler number, and hands out a fresh id for each one. `recipients` chooses the
 * listeners an emitted event reaches, and `event_delivery_script` turns each into the script that
 * runs the page's callback.
 */
#include "src/platform/event_registry.h"

#include <algorithm>

namespace tp {

bool valid_event_name(std::string_view name) {
  if (name.empty()) return false;
  // Only ASCII letters, digits and "-", "/", ":", "_" pass, so "area:name" is valid and "a b" is
  // not.
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '/' || c == ':' || c == '_';
  });
}

std::uint64_t EventRegistry::listen(std::string event, std::string window, std::string webview,
                                    std::optional<std::string> target, std::uint64_t handler) {
  // Ids go up by one with each listen.
  auto id = next_id_++;
  listeners_.push_back(
      {id, std::move(event), std::move(window), std::move(webview), std::move(target), handler});
  return id;
}

bool EventRegistry::unlisten(std::string_view event, std::uint64_t id) {
  // Both the id and the event must match, and only the first matching listener is removed.
  auto found = std::find_if(listeners_.begin(), listeners_.end(),
                            [&](const EventListener& l) { return l.id == id && l.event == event; });
  if (found == listeners_.end()) return false;
  listeners_.erase(found);
  return true;
}

void EventRegistry::drop_webview(std::string_view webview) {
  std::erase_if(listeners_, [&](const EventListener& l) { return l.webview == webview; });
}

std::vector<EventListener> EventRegistry::recipients(std::string_view event,
                                                     const std::optional<std::string>& to_label) const {
  std::vector<EventListener> out;
  for (const auto& l : listeners_) {
    if (l.event != event) continue;
    // With a label, a listener counts when its window, webview or target equals it; one without a
    // target can match only by window or webview.
    if (to_label && l.window != *to_label && l.webview != *to_label && l.target != to_label) continue;
    out.push_back(l);
  }
  return out;
}

std::string event_delivery_script(const EventListener& listener, const nlohmann::json& payload) {
  nlohmann::json data = {{"event", listener.event}, {"id", listener.id}, {"payload", payload}};
  // The replace handler keeps a payload with broken UTF-8 from throwing here.
  auto text = data.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  // The guard makes the script do nothing when the page's bridge object is missing.
  return "window.__TESSAPLAN_IPC__&&window.__TESSAPLAN_IPC__.runCallback(" +
         std::to_string(listener.handler) + "," + text + ");";
}

}  // namespace tp
