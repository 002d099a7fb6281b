#pragma once
// The listeners of application-wide events: which web view listens to which event, and which
// listeners an emission reaches. Used on the main thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace tp {

struct EventListener {
  std::uint64_t id = 0;  // the event id answered to the page
  std::string event;     // "app:confirm-close"
  std::string window;    // where the listener lives
  std::string webview;
  std::optional<std::string> target;  // a window label it listens for; none: every emission
  std::uint64_t handler = 0;          // the page's callback id
};

// Event names are letters, digits, "-", "/", ":" and "_", never empty.
bool valid_event_name(std::string_view name);

class EventRegistry {
public:
  // Registers a listener and answers its event id (ids start at 1).
  std::uint64_t listen(std::string event, std::string window, std::string webview,
                       std::optional<std::string> target, std::uint64_t handler);
  // Removes the listener `id` of `event`; false when there is none.
  bool unlisten(std::string_view event, std::uint64_t id);
  // Forgets every listener of a web view (its page went away).
  void drop_webview(std::string_view webview);
  // The listeners an emission of `event` reaches: all of them when `to_label` is none,
  // otherwise those living in that window or web view and those listening for that label.
  std::vector<EventListener> recipients(std::string_view event,
                                        const std::optional<std::string>& to_label) const;

private:
  std::vector<EventListener> listeners_;
  std::uint64_t next_id_ = 1;
};

// The script that hands one event to a listener's page callback.
std::string event_delivery_script(const EventListener& listener, const nlohmann::json& payload);

}  // namespace tp
