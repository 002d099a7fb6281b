// Letting the web engine put the pages' local storage on disk before the process ends. The
// engine's network process holds the last writes in an open database transaction and commits
// them only as its session closes, while the engine's children are killed the moment this
// process ends: the context is released and the network process is given a bounded time to go.

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "src/platform/linux/internal.h"

namespace tp::gtk {

namespace {

using Clock = std::chrono::steady_clock;

// The kernel's short name of the engine's network process (process names keep 15 characters).
constexpr std::string_view kNetworkProcessName = "WebKitNetworkPr";

// True while a living (not yet ended) network process of the engine is a child of this process.
bool network_process_alive() {
  const std::string parent = std::to_string(::getpid());
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!stat || !std::getline(stat, line)) continue;
    // "pid (name) state ppid ...": the name may hold spaces and parentheses, the last ")" ends it.
    const auto open = line.find('(');
    const auto close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close + 4 >= line.size()) continue;
    if (std::string_view(line).substr(open + 1, close - open - 1) != kNetworkProcessName) continue;
    if (line[close + 2] == 'Z') continue;
    const auto ppid_start = close + 4;
    const auto ppid_end = line.find(' ', ppid_start);
    if (ppid_end != std::string::npos && line.compare(ppid_start, ppid_end - ppid_start, parent) == 0)
      return true;
  }
  return false;
}

struct LoopUnref {
  void operator()(GMainLoop* loop) const { g_main_loop_unref(loop); }
};

struct Waiting {
  GMainLoop* loop;
  Clock::time_point deadline;
};

gboolean check_network_process(gpointer data) {
  auto& waiting = *static_cast<Waiting*>(data);
  if (network_process_alive() && Clock::now() < waiting.deadline) return G_SOURCE_CONTINUE;
  g_main_loop_quit(waiting.loop);
  return G_SOURCE_REMOVE;
}

}  // namespace

void release_web_engine(WebKitWebContext* context, std::chrono::milliseconds bound) {
  const auto deadline = Clock::now() + bound;
  g_object_unref(context);
  // The engine closes its session through messages dispatched on this thread's main context.
  std::unique_ptr<GMainLoop, LoopUnref> loop(g_main_loop_new(nullptr, FALSE));
  Waiting waiting{loop.get(), deadline};
  g_timeout_add(10, check_network_process, &waiting);
  g_main_loop_run(loop.get());
}

}  // namespace tp::gtk
