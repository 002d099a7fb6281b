// Commands of test builds only: an echo that shows what a call carried into the host, a sink
// that times writing a call's body to a file (the IPC benchmark's baseline), the list of
// granted framework commands, and which allocator the engine uses in this process.

#include <dlfcn.h>

#include <chrono>
#include <cstdio>

#include <glib.h>
#include <glib/gstdio.h>

#include "config/access.h"
#include "src/core/text.h"
#include "src/platform/ipc_gate.h"
#include "src/platform/linux/gtk_app.h"
#include "src/platform/linux/internal.h"

namespace tp::gtk {

namespace {

void echo(Call& call) {
  nlohmann::json headers = nlohmann::json::object();
  nlohmann::json decoded = nlohmann::json::object();
  for (const auto& [name, value] : call.headers.entries()) {
    const std::string key = ascii_lower(name);
    headers[key] = value;
    auto plain = percent_decode(value);
    decoded[key] = plain ? nlohmann::json(*plain) : nlohmann::json(nullptr);
  }
  nlohmann::json out = {
      {"name", call.name}, {"window", call.window_label}, {"headers", headers}, {"decoded", decoded}};
  if (const auto* bytes = std::get_if<Bytes>(&call.payload))
    out["size"] = bytes->size();
  else
    out["json"] = std::get<nlohmann::json>(call.payload);
  call.responder->resolve_json(out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void sink(Call& call) {
  const auto* bytes = std::get_if<Bytes>(&call.payload);
  if (!bytes) {
    call.responder->reject("expected raw bytes");
    return;
  }
  gchar* path = g_build_filename(g_get_tmp_dir(), "tessaplan-sink-XXXXXX", nullptr);
  int fd = g_mkstemp(path);
  if (fd < 0) {
    call.responder->reject(std::string("cannot create a file in ") + g_get_tmp_dir());
    g_free(path);
    return;
  }
  auto start = std::chrono::steady_clock::now();
  std::FILE* file = fdopen(fd, "wb");
  bool ok = std::fwrite(bytes->data(), 1, bytes->size(), file) == bytes->size();
  ok = std::fclose(file) == 0 && ok;
  auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  g_unlink(path);
  g_free(path);
  if (!ok) {
    call.responder->reject("cannot write the sink file");
    return;
  }
  call.responder->resolve_json(nlohmann::json{{"size", bytes->size()}, {"writeMs", ms}}.dump());
}

// The framework commands the access tables grant, for the tests that call every one of them.
void granted(Call& call) {
  nlohmann::json names = nlohmann::json::array();
  for (const auto& [name, grants] : static_cast<GtkApp*>(call.app)->context().access.allowed)
    names.push_back(name);
  call.responder->resolve_json(names.dump());
}

// Whether the engine's general heap in this process is the system allocator, as the engine's
// allocator itself answers (2 names that heap among its kinds).
void system_heap(Call& call) {
  using IsEnabled = bool (*)(int);
  auto* is_enabled = reinterpret_cast<IsEnabled>(dlsym(RTLD_DEFAULT, "pas_system_heap_is_enabled"));
  if (is_enabled == nullptr) {
    call.responder->reject("the engine's allocator offers no such question");
    return;
  }
  call.responder->resolve_json(is_enabled(2) ? "true" : "false");
}

}  // namespace

bool run_test_command(Call& call) {
  if (call.name == "__test_system_heap") {
    system_heap(call);
    return true;
  }
  if (call.name == "__test_granted") {
    granted(call);
    return true;
  }
  if (call.name == "__test_echo") {
    echo(call);
    return true;
  }
  if (call.name == "__test_sink") {
    sink(call);
    return true;
  }
  return false;
}

}  // namespace tp::gtk
