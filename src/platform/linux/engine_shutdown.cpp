// Letting the web engine put the pages' local storage on disk before the process ends. A page's
// write travels from its web process to the engine's network process, which holds the last
// writes in an open database transaction and commits them only as its session closes, while the
// engine's children are killed the moment this process ends. So the web processes are first
// let end by themselves (they do once their last view is gone: whatever they wrote has left
// them), then the context is released and the network process is given the rest of the time.

#include <unistd.h>

#include <chrono>
#include <memory>
#include <string_view>
#include <vector>

#include "src/platform/linux/engine_processes.h"
#include "src/platform/linux/internal.h"

namespace tp::gtk {

namespace {

using Clock = std::chrono::steady_clock;

struct LoopUnref {
  void operator()(GMainLoop* loop) const { g_main_loop_unref(loop); }
};

struct Waiting {
  GMainLoop* loop;
  std::vector<int> processes;
  std::string_view name;
  int parent;
  Clock::time_point deadline;
};

gboolean check_engine_processes(gpointer data) {
  auto& waiting = *static_cast<Waiting*>(data);
  std::erase_if(waiting.processes,
                [&](int process) { return living_child_name(process, waiting.parent) != waiting.name; });
  if (!waiting.processes.empty() && Clock::now() < waiting.deadline) return G_SOURCE_CONTINUE;
  g_main_loop_quit(waiting.loop);
  return G_SOURCE_REMOVE;
}

// Runs this thread's main context (the engine talks to its processes through it) until the
// given processes have ended or the deadline has passed. Only their own files are read while
// waiting, so they are looked at often: a quit waits hardly longer than they take to end.
void wait_for_end_of(std::vector<int> processes, std::string_view name, Clock::time_point deadline) {
  if (processes.empty()) return;
  std::unique_ptr<GMainLoop, LoopUnref> loop(g_main_loop_new(nullptr, FALSE));
  Waiting waiting{loop.get(), std::move(processes), name, ::getpid(), deadline};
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
  auto network = living_children_named(::getpid(), kNetworkProcessName);
  wait_for_end_of(living_children_named(::getpid(), kWebProcessName), kWebProcessName, deadline);
  g_object_unref(context);
  wait_for_end_of(std::move(network), kNetworkProcessName, deadline);
}

}  // namespace tp::gtk
