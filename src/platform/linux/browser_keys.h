#pragma once
// The "browser-keys" hook: a web view of ours behaves as a program, not as a browser page.

typedef struct _WebKitWebView WebKitWebView;

namespace tp::platform {

// Run once for every web view the program creates, when it is ready: no developer tools in
// release builds, no history navigation (swipes, side mouse buttons, menu entries), no reload entries, and
// the page zoom held at 100 %. Keys still reach the page, which binds its own shortcuts.
void apply_browser_keys_policy(WebKitWebView* view);

}  // namespace tp::platform
