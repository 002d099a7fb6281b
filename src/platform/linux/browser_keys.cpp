/*
 * Makes a WebKit web view behave like a program window rather than a browser page.
 * apply_browser_keys_policy sets the view's settings once and connects four signal handlers. These
 * handlers then hold the zoom at 100 %, swallow the mouse side buttons, and strip browser entries
 * from context menus, for the whole life of the view.
 */
#include "src/platform/linux/browser_keys.h"

#include <webkit2/webkit2.h>

namespace tp::platform {

namespace {

// The side buttons of a mouse (back and forward in browsers).
constexpr guint kBackButton = 8;
constexpr guint kForwardButton = 9;

// Returning TRUE stops GTK from passing the press or release on, so the side buttons never reach
// WebKit's history navigation. Every other button is passed through.
gboolean swallow_side_buttons(GtkWidget*, GdkEventButton* event, gpointer) {
  return event->button == kBackButton || event->button == kForwardButton;
}

// Any zoom change, from keys, a gesture or a page, is set back to 1.0. The check keeps the
// notification raised by that reset from doing anything more.
void hold_zoom(WebKitWebView* view, GParamSpec*, gpointer) {
  if (webkit_web_view_get_zoom_level(view) != 1.0) webkit_web_view_set_zoom_level(view, 1.0);
}

// This lists the history, reload, inspect, new-window and download actions. Editing actions fall
// to default and stay in the menu.
bool is_browser_action(WebKitContextMenuAction action) {
  switch (action) {
  case WEBKIT_CONTEXT_MENU_ACTION_GO_BACK:
  case WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD:
  case WEBKIT_CONTEXT_MENU_ACTION_STOP:
  case WEBKIT_CONTEXT_MENU_ACTION_RELOAD:
  case WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT:
  case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW:
  case WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW:
  case WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW:
  case WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW:
  case WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW:
  case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK:
  case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK:
  case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_VIDEO_TO_DISK:
  case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_AUDIO_TO_DISK:
    return true;
  default:
    return false;
  }
}

// Keeps the editing entries of a native menu (a text field's cut, copy and paste) and drops
// the browser's own; an empty menu is not shown at all.
gboolean trim_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*,
                           gpointer) {
  // The list is copied because removing items from the menu changes the list that the loop would
  // otherwise be walking.
  GList* items = g_list_copy(webkit_context_menu_get_items(menu));
  for (GList* node = items; node; node = node->next) {
    auto* item = static_cast<WebKitContextMenuItem*>(node->data);
    if (is_browser_action(webkit_context_menu_item_get_stock_action(item)))
      webkit_context_menu_remove(menu, item);
  }
  g_list_free(items);
  // Returning TRUE when nothing is left keeps WebKit from showing an empty menu. Otherwise the
  // trimmed menu is shown.
  return webkit_context_menu_get_n_items(menu) == 0;
}

}  // namespace

// A null view is ignored. A view without settings still gets the zoom and the signal handlers.
void apply_browser_keys_policy(WebKitWebView* view) {
  if (!view) return;
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  if (settings) {
#ifdef TESSAPLAN_TEST_HOOKS
    // Only test builds enable the inspector.
    webkit_settings_set_enable_developer_extras(settings, TRUE);  // inspecting test runs
#else
    webkit_settings_set_enable_developer_extras(settings, FALSE);
#endif
    webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
    // Zoom applies to the whole page, not text only; hold_zoom keeps it at 1.0 in any case.
    webkit_settings_set_zoom_text_only(settings, FALSE);
  }
  // The zoom is set before the handler is connected, so this first reset raises no callback.
  webkit_web_view_set_zoom_level(view, 1.0);
  g_signal_connect(view, "notify::zoom-level", G_CALLBACK(hold_zoom), nullptr);
  g_signal_connect(view, "button-press-event", G_CALLBACK(swallow_side_buttons), nullptr);
  // Both press and release are swallowed, so neither half of a side-button click reaches WebKit.
  g_signal_connect(view, "button-release-event", G_CALLBACK(swallow_side_buttons), nullptr);
  g_signal_connect(view, "context-menu", G_CALLBACK(trim_context_menu), nullptr);
}

}  // namespace tp::platform
