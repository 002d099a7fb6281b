#include "src/app/close_protocol.h"

#include <system_error>
#include <thread>

#include "src/dialogs/dialog_commands.h"
#include "src/i18n/messages.h"

namespace tp {

namespace {

class SystemClock : public Clock {
public:
  void sleep_for(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }
};

}  // namespace

Clock& system_clock() {
  static SystemClock clock;
  return clock;
}

bool start_detached_thread(std::function<void()> body) {
  try {
    std::thread(std::move(body)).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

bool CloseProtocol::on_close_requested(std::string_view label) {
  if (label != "main" || !guard.dirty.load()) return true;
  const std::uint64_t id = guard.next_id.fetch_add(1) + 1;
  app.emit_to("main", "app:confirm-close", id);
  // Without a watchdog a hung page leaves the window open until the next close request,
  // which tries again; the page, when alive, answers the event all the same.
  start_thread([this, id] { watchdog(id); });
  return false;
}

void CloseProtocol::watchdog(std::uint64_t id) {
  clock.sleep_for(kCloseAckTimeout);
  if (guard.acked.load() >= id) return;
  if (guard.prompt_open.exchange(true)) return;
  const bool exit = dialogs::confirm_dialog(dialog_service, i18n::text("dialogs.close_not_responding"));
  guard.prompt_open.store(false);
  if (exit) app.request_exit(0);
}

}  // namespace tp
