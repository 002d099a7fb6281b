#pragma once
// The program's own process takes the web engine's picture bytes and the page's messages on
// its receive thread. With the engine's own allocator, that thread and the allocator's helper
// spun for 100-270 ms at a time on the allocator's lock while a project's pages loaded, and
// no frame of the page was shown meanwhile. The engine takes the system allocator instead
// where the environment variable "Malloc" is set while its library is loaded, before `main`:
// a library of ours that the program lists after the engine's sets it (the loader initialises
// a library before the ones listed ahead of it that do not depend on it). The engine's own
// processes keep its allocator: the page's scripts and canvases run measurably slower on the
// system one.
//
// The system allocator maps every block over 32 MiB afresh and unmaps it when freed, and new
// memory costs several times memory used again (the kernel clears each page, and on a virtual
// machine the host hands it out anew): a 64 MiB body from the page crossed the process 30 %
// slower than on the engine's allocator, which keeps freed memory for a while. So here the heap
// keeps what is freed, and the main loop gives its pages back every few seconds
// (src/platform/free_heap.h).

namespace tp::platform {

// Removes the variable again where that library set it (a user's own setting stays), so that
// no process the program or the engine starts inherits it, and makes the heap keep freed
// blocks of every size for reuse. Called first in `main`.
void keep_system_heap_to_this_process();

}  // namespace tp::platform
