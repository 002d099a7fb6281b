/*
 * Checks that, once keep_system_heap_to_this_process has run, a large freed block stays resident
 * until give_back_free_heap returns it, and that a heap with little free memory is kept.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "src/platform/engine_heap.h"
#include "src/platform/free_heap.h"

namespace tp::platform {
namespace {

constexpr std::size_t kMiB = 1024 * 1024;

// The resident memory of this process.
std::size_t resident() {
  std::ifstream statm("/proc/self/statm");
  std::size_t size = 0, pages = 0;
  statm >> size >> pages;
  // The second field of statm is the resident page count, taken here as 4096 bytes per page.
  return pages * 4096;
}

// Fills and frees a block of `size` bytes, in a way no compiler leaves out.
void use_and_free(std::size_t size) {
  void* volatile block = std::malloc(size);
  ASSERT_NE(block, nullptr);
  std::memset(block, 1, size);
  std::free(block);
}

TEST(EngineHeap, ALargeFreedBlockStaysUntilTheHeapGivesItBack) {
  keep_system_heap_to_this_process();
  EXPECT_EQ(std::getenv("Malloc"), nullptr);
  const std::size_t size = 64 * kMiB;
  const std::size_t before = resident();
  use_and_free(size);
  const std::size_t freed = resident();
  // Half the block is the margin: freeing 64 MiB must leave more than 32 MiB above the starting
  // figure.
  EXPECT_GT(freed, before + size / 2) << "the freed block went back to the system at once";

  EXPECT_TRUE(give_back_free_heap(16 * kMiB));
  EXPECT_LT(resident() + size / 2, freed);
  EXPECT_FALSE(give_back_free_heap(16 * kMiB)) << "nothing was freed since";

  use_and_free(size);
  EXPECT_TRUE(give_back_free_heap(16 * kMiB)) << "a block freed since";
}

TEST(EngineHeap, AHeapWithLittleFreeKeepsIt) {
  keep_system_heap_to_this_process();
  // With only 4 MiB freed, under the 16 MiB passed below, the call is expected to return false.
  use_and_free(4 * kMiB);
  EXPECT_FALSE(give_back_free_heap(16 * kMiB));
}

}  // namespace
}  // namespace tp::platform
