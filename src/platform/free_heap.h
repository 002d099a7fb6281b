#pragma once
// The program's heap keeps the blocks it frees for reuse (src/platform/engine_heap.h); the main
// loop gives their pages back to the system from time to time.

#include <cstddef>

namespace tp::platform {

// Gives the pages of the heap's free blocks back to the system when it holds more than `kept`
// bytes free and its free blocks changed since the last give-back; true if it gave them back.
bool give_back_free_heap(std::size_t kept);

}  // namespace tp::platform
