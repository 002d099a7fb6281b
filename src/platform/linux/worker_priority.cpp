#include "src/platform/linux/worker_priority.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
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

}  // namespace

int lower_threads_named(int process, std::string_view name, int value) {
  int changed = 0;
  std::error_code ec;
  const std::filesystem::path tasks = std::filesystem::path("/proc") / std::to_string(process) / "task";
  for (const auto& entry : std::filesystem::directory_iterator(tasks, ec)) {
    if (first_line(entry.path() / "comm") != name) continue;
    const auto tid = static_cast<id_t>(std::stoul(entry.path().filename().string()));
    // On Linux a thread id names that one thread here, not its whole process.
    errno = 0;
    const int now = ::getpriority(PRIO_PROCESS, tid);
    if (errno != 0 || now >= value) continue;
    if (::setpriority(PRIO_PROCESS, tid, value) == 0) ++changed;
  }
  return changed;
}

std::vector<int> web_processes_of(int parent) {
  std::vector<int> found;
  std::error_code ec;
  const std::filesystem::path tasks = std::filesystem::path("/proc") / std::to_string(parent) / "task";
  // Each thread lists the children it started.
  for (const auto& task : std::filesystem::directory_iterator(tasks, ec)) {
    std::istringstream children(first_line(task.path() / "children"));
    for (int child = 0; children >> child;) {
      const auto comm = std::filesystem::path("/proc") / std::to_string(child) / "comm";
      if (first_line(comm) == kWebProcessName) found.push_back(child);
    }
  }
  return found;
}

void lower_web_worker_threads() {
  for (int process : web_processes_of(::getpid()))
    lower_threads_named(process, kWorkerThreadName, kWorkerNice);
}

}  // namespace tp::gtk
