/*
 * Runs the heap setup first, then passes every argument, program path included, to run.
 */
#include <string>
#include <vector>

#include "src/app/run.h"
#include "src/platform/engine_heap.h"

int main(int argc, char** argv) {
  tp::platform::keep_system_heap_to_this_process();
  return tp::run(std::vector<std::string>(argv, argv + argc));
}
