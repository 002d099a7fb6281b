#include <atomic>

#include "src/commands/bodies.h"
#include "src/platform/app.h"

namespace tp::bodies {

void quit_app(App& app) { app.request_exit(0); }

// One sequentially consistent exchange: the close handler on the main thread and the page's
// later reports must agree on the order of every store.
void set_dirty(CloseGuard& guard, bool dirty) { guard.dirty.exchange(dirty, std::memory_order_seq_cst); }

// Acknowledgements may arrive in any order; the watchdog only asks whether its request has
// been acknowledged, so `acked` keeps the largest id seen and never goes down.
void close_ack(CloseGuard& guard, std::uint64_t id) {
  std::uint64_t seen = guard.acked.load();
  while (id > seen && !guard.acked.compare_exchange_weak(seen, id)) {
  }
}

bool hub_skipped() { return false; }

}  // namespace tp::bodies
