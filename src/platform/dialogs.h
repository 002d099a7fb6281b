#pragma once
// The native dialogs of the Linux backend: GTK boxes and choosers shown on the main thread
// while the asking thread (a command's worker, the close watchdog) waits for the answer.

#include <functional>
#include <memory>

#include "src/dialogs/dialog_service.h"
#include "src/platform/app.h"

typedef struct _GtkWindow GtkWindow;

namespace tp::platform {

// Answers the window "main", or null when it does not exist; called on the main thread.
using MainWindowLookup = std::function<GtkWindow*()>;

// GTK dialogs. Save choosers add the selected filter's extension to a name typed without it
// and ask before replacing an existing file under the final name.
std::unique_ptr<dialogs::DialogService> make_gtk_dialogs(App& app, MainWindowLookup main_window);

// The dialogs of this build: in a test build the scripted dialogs when a dialog script is
// named in the environment, else the GTK dialogs.
std::unique_ptr<dialogs::DialogService> make_dialog_service(App& app, MainWindowLookup main_window);

// The dialogs of the running application (make_dialog_service, with window "main" as the owner
// of its boxes); `app` must be the application the platform runs, and outlive them.
std::unique_ptr<dialogs::DialogService> make_app_dialogs(App& app);

}  // namespace tp::platform
