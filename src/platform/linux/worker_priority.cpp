#include "src/platform/linux/worker_priority.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace tp::gtk {

namespace {

// The kernel's short name of the engine's web process.
constexpr std::string_view kWebProcessName = "WebKitWebProces";

std::string first_line(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// Calls `visit` with each entry of a folder under /proc. The process may end while its folder is
// read: the listing then just ends, it never throws.
template <typename Visit>
void each_entry(const std::filesystem::path& folder, Visit visit) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    visit(it->path());
}

}  // namespace

int lower_threads_named(int process, std::string_view name, int value) {
  int changed = 0;
  each_entry(std::filesystem::path("/proc") / std::to_string(process) / "task", [&](const auto& task) {
    if (first_line(task / "comm") != name) return;
    const std::string id = task.filename().string();
    id_t tid = 0;
    if (std::from_chars(id.data(), id.data() + id.size(), tid).ec != std::errc{}) return;
    // On Linux a thread id names that one thread here, not its whole process.
    errno = 0;
    const int now = ::getpriority(PRIO_PROCESS, tid);
    if (errno != 0 || now >= value) return;
    if (::setpriority(PRIO_PROCESS, tid, value) == 0) ++changed;
  });
  return changed;
}

std::vector<int> web_processes_of(int parent) {
  std::vector<int> found;
  // Each thread lists the children it started.
  each_entry(std::filesystem::path("/proc") / std::to_string(parent) / "task", [&](const auto& task) {
    std::istringstream children(first_line(task / "children"));
    for (int child = 0; children >> child;) {
      const auto comm = std::filesystem::path("/proc") / std::to_string(child) / "comm";
      if (first_line(comm) == kWebProcessName) found.push_back(child);
    }
  });
  return found;
}

void lower_web_worker_threads() {
  for (int process : web_processes_of(::getpid()))
    lower_threads_named(process, kWorkerThreadName, kWorkerNice);
}

}  // namespace tp::gtk
