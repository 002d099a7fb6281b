#pragma once
// The managed state of the host: one value of each kind for the whole run, reachable from
// every command and handler. Registered before the window "main" opens.

#include <atomic>
#include <cstdint>

#include "src/storage/project_state.h"

namespace tp {

// State of the close protocol of window "main"; all atomics, all zero at start.
struct CloseGuard {
  std::atomic<std::uint64_t> next_id{0};
  std::atomic<std::uint64_t> acked{0};
  std::atomic<bool> dirty{false};
  std::atomic<bool> prompt_open{false};
};

struct HostState {
  CloseGuard close_guard;
  ProjectDir project_dir;
};

}  // namespace tp
