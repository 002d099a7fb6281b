#pragma once
// The command bodies of the close protocol and the shell. Each area defines its bodies; only
// src/app wires them into the command table (see src/app/command_entries.h).

#include <cstdint>
#include <string>

#include "src/app/close_protocol.h"
#include "src/dialogs/dialog_service.h"

namespace tp {
class App;
}  // namespace tp

namespace tp::bodies {

// Asks the application to end with exit code 0 once the event loop runs again.
void quit_app(App& app);
// Quit asked by a window other than "main": asks first when the editor holds unsaved work.
void quit_app_from_other_window(App& app, CloseGuard& guard, dialogs::DialogService& dialog_service);
// Stores the page's report of unsaved changes for the close protocol.
void set_dirty(CloseGuard& guard, bool dirty);
// Raises the acknowledged close request to `id`; it never goes down.
void close_ack(CloseGuard& guard, std::uint64_t id);
// Whether the page skips the Hub at start: never.
bool hub_skipped();

}  // namespace tp::bodies
