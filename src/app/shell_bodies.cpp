#include <atomic>
#include <cstdlib>
#include <string_view>
#include <system_error>
#include <thread>

#include "src/app/shell_bodies.h"
#include "src/dialogs/dialog_commands.h"
#include "src/i18n/messages.h"
#include "src/platform/app.h"

namespace tp::bodies {

void quit_app(App& app) { app.request_exit(0); }

// A window other than the editor asks to quit when the editor did not answer it: with unsaved
// work in the editor the user is asked first, as the close watchdog asks for a hung page. The
// question runs on its own thread because the dialog is shown by the main loop this call runs on.
void quit_app_from_other_window(App& app, CloseGuard& guard, dialogs::DialogService& dialog_service) {
  if (!guard.dirty.load()) {
    app.request_exit(0);
    return;
  }
  try {
    std::thread([&app, &guard, &dialog_service] {
      if (guard.prompt_open.exchange(true)) return;
      const bool exit = dialogs::confirm_dialog(dialog_service, i18n::text("dialogs.close_not_responding"));
      guard.prompt_open.store(false);
      if (exit) app.request_exit(0);
    }).detach();
  } catch (const std::system_error&) {
    // Without a thread nobody can be asked; unsaved work is never dropped unasked.
  }
}

// One sequentially consistent exchange: the close handler on the main thread and the page's
// later reports must agree on the order of every store.
void set_dirty(CloseGuard& guard, bool dirty) { guard.dirty.exchange(dirty, std::memory_order_seq_cst); }

// Acknowledgements may arrive in any order; the watchdog only asks whether its request has
// been acknowledged, so `acked` keeps the largest id seen and never goes down.
void close_ack(CloseGuard& guard, std::uint64_t id) {
  std::uint64_t seen = guard.acked.load();
  while (id > seen && !guard.acked.compare_exchange_weak(seen, id)) {}
}

bool hub_skipped() {
#ifdef TESSAPLAN_TEST_HOOKS
  // Test builds start without the Hub when asked, so a test can draw on the untitled project.
  if (const char* skip = std::getenv("TESSAPLAN_TEST_SKIP_HUB"); skip && std::string_view(skip) == "1")
    return true;
#endif
  return false;
}

}  // namespace tp::bodies
