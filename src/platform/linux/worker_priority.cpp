/*
 * Lowers the priority of this program's web processes' worker threads. It reads each task entry of
 * a process's proc folder, matches the entry's comm name, and raises the nice value of the threads
 * that match.
 */
#include "src/platform/linux/worker_priority.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <filesystem>
#include <string>

#include "src/platform/linux/engine_processes.h"

namespace tp::gtk {

int lower_threads_named(int process, std::string_view name, int value) {
  int changed = 0;
  each_proc_entry(proc_folder(process) / "task", [&](const auto& task) {
    if (proc_first_line(task / "comm") != name) return;
    const std::string id = task.filename().string();
    id_t tid = 0;
    if (std::from_chars(id.data(), id.data() + id.size(), tid).ec != std::errc{}) return;
    // On Linux a thread id names that one thread here, not its whole process.
    errno = 0;
    // Since -1 is a valid nice value, errno (cleared above) is what signals failure.
    const int now = ::getpriority(PRIO_PROCESS, tid);
    // Nice values only rise: with value 10, a thread at 5 goes to 10 and one at 12 stays.
    if (errno != 0 || now >= value) return;
    if (::setpriority(PRIO_PROCESS, tid, value) == 0) ++changed;
  });
  return changed;
}

void lower_web_worker_threads() {
  for (int process : living_children_named(::getpid(), kWebProcessName))
    lower_threads_named(process, kWorkerThreadName, kWorkerNice);
}

}  // namespace tp::gtk
