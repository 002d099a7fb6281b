#include "src/platform/engine_heap.h"

#include <malloc.h>

#include <climits>
#include <cstdlib>

namespace tp::platform {

namespace {

// The engine's switch to the system allocator.
constexpr const char* kHeapSwitch = "Malloc";

bool set_here = false;

// Runs while the program is loaded, before the engine's library (see the header).
[[gnu::constructor]] void choose_system_heap() {
  if (std::getenv(kHeapSwitch) != nullptr) return;
  set_here = setenv(kHeapSwitch, "1", 1) == 0;
}

}  // namespace

void keep_system_heap_to_this_process() {
  // Blocks of any size come from the heap and stay there once freed, until
  // the main loop gives them back (src/platform/free_heap.h).
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, INT_MAX);
  if (!set_here) return;
  unsetenv(kHeapSwitch);
  set_here = false;
}

}  // namespace tp::platform
