#pragma once
// Closing window "main" without losing unsaved work, and without a hung page keeping the
// user from quitting: a close with unsaved changes is cancelled and put to the page
// ("app:confirm-close" with a numbered request); a request the page has not acknowledged
// within 4 seconds is put to the user natively by a watchdog thread.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string_view>

#include "src/dialogs/dialog_service.h"
#include "src/platform/app.h"

namespace tp {

// State of the close protocol of window "main"; all atomics, all zero at start.
struct CloseGuard {
  std::atomic<std::uint64_t> next_id{0};
  std::atomic<std::uint64_t> acked{0};
  std::atomic<bool> dirty{false};
  std::atomic<bool> prompt_open{false};
};

// How long a close request may stay unacknowledged before the watchdog asks.
inline constexpr std::chrono::milliseconds kCloseAckTimeout{4000};

// The watchdog's sleep, replaced by a fake clock in tests.
class Clock {
public:
  virtual ~Clock() = default;
  virtual void sleep_for(std::chrono::milliseconds duration) = 0;
};

// The real clock.
Clock& system_clock();

// Starts `body` on a new detached thread; false when no thread could be started.
using ThreadStarter = std::function<bool(std::function<void()> body)>;

// The real thread starter.
bool start_detached_thread(std::function<void()> body);

// The close handling of window "main" and its watchdogs. Everything it refers to lives as
// long as the process, as the detached watchdogs may outlive any caller.
struct CloseProtocol {
  App& app;
  CloseGuard& guard;
  dialogs::DialogService& dialog_service;
  Clock& clock = system_clock();
  ThreadStarter start_thread = start_detached_thread;

  // The window-event handler for a close request of the window `label`; true lets the
  // close go on, false means it was cancelled and put to the page.
  bool on_close_requested(std::string_view label);

  // One watchdog for the request `id`: after the time-out, unless acknowledged and unless
  // another watchdog's box is on screen, asks the user and exits on OK.
  void watchdog(std::uint64_t id);
};

}  // namespace tp
