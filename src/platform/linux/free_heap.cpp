#include "src/platform/free_heap.h"

#include <malloc.h>

namespace tp::platform {

namespace {

// The free bytes the heap held right after the last give-back.
std::size_t free_after_give_back = 0;

}  // namespace

bool give_back_free_heap(std::size_t kept) {
  const std::size_t free_now = mallinfo2().fordblks;
  if (free_now <= kept || free_now == free_after_give_back) return false;
  malloc_trim(0);
  free_after_give_back = mallinfo2().fordblks;
  return true;
}

}  // namespace tp::platform
