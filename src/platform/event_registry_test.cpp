/*
 * Tests for the event registry, event-name checks and the delivery script. Each test builds its
 * own EventRegistry, so ids start at 1 in every test. Results are compared as lists of ids, and
 * the expected lists rely on recipients answering listeners in the order they were registered.
 */
#include "src/platform/event_registry.h"

#include <gtest/gtest.h>

namespace tp {
namespace {

// Reduces listeners to their ids so that whole recipient lists can be compared with one EXPECT_EQ.
std::vector<std::uint64_t> ids(const std::vector<EventListener>& listeners) {
  std::vector<std::uint64_t> out;
  for (const auto& l : listeners) out.push_back(l.id);
  return out;
}

TEST(EventRegistry, EmitReachesEveryListenerEmitToOnlyThoseOfTheLabel) {
  EventRegistry registry;
  auto main_any = registry.listen("aux:call", "main", "main", std::nullopt, 1);
  auto hub_any = registry.listen("aux:call", "hub", "hub", std::nullopt, 2);
  auto hub_for_main = registry.listen("aux:call", "hub", "hub", "main", 3);
  auto other_event = registry.listen("aux:reply", "main", "main", std::nullopt, 4);

  EXPECT_EQ(ids(registry.recipients("aux:call", std::nullopt)),
            (std::vector{main_any, hub_any, hub_for_main}));
  // A label reaches the listeners that live in that window and the listeners that target it. For
  // "main", that is main_any, which lives there, and hub_for_main, which targets it. It leaves out
  // hub_any.
  EXPECT_EQ(ids(registry.recipients("aux:call", "main")), (std::vector{main_any, hub_for_main}));
  EXPECT_EQ(ids(registry.recipients("aux:call", "hub")), (std::vector{hub_any, hub_for_main}));
  EXPECT_EQ(ids(registry.recipients("aux:reply", "hub")), std::vector<std::uint64_t>{});
  EXPECT_EQ(ids(registry.recipients("aux:reply", std::nullopt)), std::vector{other_event});
}

TEST(EventRegistry, UnlistenAndDroppedViewsStopDelivery) {
  EventRegistry registry;
  auto a = registry.listen("lang:changed", "main", "main", std::nullopt, 1);
  auto b = registry.listen("lang:changed", "hub", "hub", std::nullopt, 2);
  // The event name must match as well as the id, so an id under another event removes nothing.
  EXPECT_FALSE(registry.unlisten("other:event", a));
  EXPECT_TRUE(registry.unlisten("lang:changed", a));
  // A second unlisten of the same id answers false, because the first call already removed it.
  EXPECT_FALSE(registry.unlisten("lang:changed", a));
  EXPECT_EQ(ids(registry.recipients("lang:changed", std::nullopt)), std::vector{b});
  registry.drop_webview("hub");
  EXPECT_TRUE(registry.recipients("lang:changed", std::nullopt).empty());
}

TEST(EventRegistry, EventNamesAndDeliveryScript) {
  for (const char* good : {"app:confirm-close", "aux:call", "a/b_c-1"})
    EXPECT_TRUE(valid_event_name(good)) << good;
  // The empty name, a space, quote and parenthesis characters, and a non-ASCII letter are all
  // refused.
  for (const char* bad : {"", "a b", "x');alert(1);('", "é"}) EXPECT_FALSE(valid_event_name(bad)) << bad;

  EventListener listener{7, "app:second-instance", "main", "main", std::nullopt, 42};
  // The payload is serialised as JSON inside the script, with its UTF-8 kept as it is, not
  // escaped.
  EXPECT_EQ(event_delivery_script(listener, "/tmp/日本.tspl"),
            "window.__TESSAPLAN_IPC__&&window.__TESSAPLAN_IPC__.runCallback(42,"
            "{\"event\":\"app:second-instance\",\"id\":7,\"payload\":\"/tmp/日本.tspl\"});");
  // A payload of broken UTF-8 still gives a script, never an exception.
  EXPECT_NO_THROW(event_delivery_script(listener, std::string("\xff\xfe")));
}

}  // namespace
}  // namespace tp
