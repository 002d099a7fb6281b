// Letting the web engine put the pages' local storage on disk before the process ends. A page's
// write travels from its web process to the engine's network process, which holds the last
// writes in an open database transaction and commits them only as its session closes, while the
// engine's children are killed the moment this process ends. So the web processes are first
// let end by themselves (they do once their last view is gone: whatever they wrote has left
// them), then the context is released and the network process is given the rest of the time.

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "src/platform/linux/internal.h"

namespace tp::gtk {

namespace {

using Clock = std::chrono::steady_clock;

// The kernel's short names of the engine's processes (process names keep 15 characters).
constexpr std::string_view kNetworkProcessName = "WebKitNetworkPr";
constexpr std::string_view kWebProcessName = "WebKitWebProces";

// The name of the process of this /proc folder while it is a living (not yet ended) child of
// `parent`; nothing otherwise.
std::optional<std::string> living_child_name(const std::filesystem::path& process, std::string_view parent) {
  std::ifstream stat(process / "stat");
  std::string line;
  if (!stat || !std::getline(stat, line)) return std::nullopt;
  // "pid (name) state ppid ...": the name may hold spaces and parentheses, the last ")" ends it.
  const auto open = line.find('(');
  const auto close = line.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close + 4 >= line.size())
    return std::nullopt;
  if (line[close + 2] == 'Z') return std::nullopt;
  const auto ppid_start = close + 4;
  const auto ppid_end = line.find(' ', ppid_start);
  if (ppid_end == std::string::npos || line.compare(ppid_start, ppid_end - ppid_start, parent) != 0)
    return std::nullopt;
  return line.substr(open + 1, close - open - 1);
}

std::string own_pid() { return std::to_string(::getpid()); }

// The engine's living processes among this process's children, as /proc folders.
struct EngineProcesses {
  std::vector<std::filesystem::path> web;
  std::vector<std::filesystem::path> network;
};

EngineProcesses engine_processes() {
  const std::string parent = own_pid();
  EngineProcesses found;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const auto name = living_child_name(entry.path(), parent);
    if (name == kWebProcessName) found.web.push_back(entry.path());
    if (name == kNetworkProcessName) found.network.push_back(entry.path());
  }
  return found;
}

struct LoopUnref {
  void operator()(GMainLoop* loop) const { g_main_loop_unref(loop); }
};

struct Waiting {
  GMainLoop* loop;
  std::vector<std::filesystem::path> processes;
  std::string_view name;
  std::string parent;
  Clock::time_point deadline;
};

gboolean check_engine_processes(gpointer data) {
  auto& waiting = *static_cast<Waiting*>(data);
  std::erase_if(waiting.processes, [&](const auto& process) {
    return living_child_name(process, waiting.parent) != waiting.name;
  });
  if (!waiting.processes.empty() && Clock::now() < waiting.deadline) return G_SOURCE_CONTINUE;
  g_main_loop_quit(waiting.loop);
  return G_SOURCE_REMOVE;
}

// Runs this thread's main context (the engine talks to its processes through it) until the
// given processes have ended or the deadline has passed. Only their own files are read while
// waiting, so they are looked at often: a quit waits hardly longer than they take to end.
void wait_for_end_of(std::vector<std::filesystem::path> processes, std::string_view name,
                     Clock::time_point deadline) {
  if (processes.empty()) return;
  std::unique_ptr<GMainLoop, LoopUnref> loop(g_main_loop_new(nullptr, FALSE));
  Waiting waiting{loop.get(), std::move(processes), name, own_pid(), deadline};
  g_timeout_add(2, check_engine_processes, &waiting);
  g_main_loop_run(loop.get());
  // The pages' last writes may be lost: worth a line when they are reported missing.
  if (!waiting.processes.empty())
    g_warning("the web engine's processes (%.*s) had not ended when the quit's time ran out",
              static_cast<int>(name.size()), name.data());
}

}  // namespace

void release_web_engine(WebKitWebContext* context, std::chrono::milliseconds bound) {
  const auto deadline = Clock::now() + bound;
  // Released at once, the context would close the network process's session while a web
  // process may still be sending it a page's last write, and a write arriving after it is lost.
  auto processes = engine_processes();
  wait_for_end_of(std::move(processes.web), kWebProcessName, deadline);
  g_object_unref(context);
  wait_for_end_of(std::move(processes.network), kNetworkProcessName, deadline);
}

}  // namespace tp::gtk
