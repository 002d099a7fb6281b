#pragma once
// The web engine runs a page's workers (picture decoding, encoding, exports) in threads of its
// web process at the priority of the page's own thread. While a project loads, four decoding
// workers then took the processor from the page's thread and the engine's drawing often enough
// to hold frames back for 50-130 ms. Background threads are given a lower priority: on an idle
// processor they run as fast as before, and the page's thread goes first where they meet.

#include <string_view>

namespace tp::gtk {

// The nice value the engine's worker threads are given.
inline constexpr int kWorkerNice = 10;
// The kernel's short name of the engine's worker threads (names keep 15 characters).
inline constexpr std::string_view kWorkerThreadName = "WebCore: Worker";

// Gives each thread of `process` named `name` the nice value `value` where it has a lower one
// (a higher priority); threads already at or above it stay. How many were changed.
int lower_threads_named(int process, std::string_view name, int value);

// Lowers the worker threads of this process's web processes (called every little while: the
// engine starts and ends worker threads as pages use them).
void lower_web_worker_threads();

}  // namespace tp::gtk
