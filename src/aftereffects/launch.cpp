/*
 * Hands a launcher script to After Effects through the AeSystem interface. It validates the script
 * path, picks an installation, starts After Effects and waits while no project shows, then
 * confirms scripts run by sending a ping script that writes a pong file, and finally starts the
 * program again with "-r" and the launcher. All waiting goes through AeSystem's clock and sleep,
 * so a fake system can run it in virtual time.
 */
#include "src/aftereffects/launch.h"

#include <unistd.h>

#include "src/aftereffects/discovery.h"
#include "src/aftereffects/js_literal.h"
#include "src/aftereffects/private_dir.h"
#include "src/i18n/messages.h"
#include "src/storage/atomic_write.h"
#include "src/storage/file_system.h"
#include "src/core/text.h"

namespace tp::ae {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// kStartWait is the deadline for a project to show after starting, and kWindowSettle is a pause
// after it shows.
constexpr auto kStartWait = 180s;
constexpr auto kWindowSettle = 5s;
// The ping is re-sent every kPingRetry until kPingWait has passed, with a check for the pong file
// every kPingPoll.
constexpr auto kPingWait = 90s;
constexpr auto kPingRetry = 4s;
constexpr auto kPingPoll = 250ms;

bool is_pong_file(const fs::path& pong) {
  std::error_code ec;
  // symlink_status means a symbolic link at the pong path does not count as an answer.
  return fs::is_regular_file(fs::symlink_status(pong, ec)) && !ec;
}

Error cannot_start(const std::error_code& ec) { return Error{i18n::text("ae.cannot_start", {ec.message()})}; }

// Hands After Effects the ping until it answers or the ping time is over; an After Effects
// that never answers is no error, the launcher is handed over all the same.
Status ping(const fs::path& exe, AeSystem& system) {
  std::error_code ec;
  const fs::path folder =
      make_private_dir(system.temp_dir(), "tspl-ae-ping-" + std::to_string(::getpid()) + "-", ec);
  if (ec) return Error{ec.message()};
  const fs::path script = folder / "ping.jsx";
  const fs::path pong = folder / "pong.txt";
  const std::string text = ping_script(pong);
  // If the ping script cannot be written, the folder is removed before the error is returned.
  if (std::error_code written =
          storage::atomic_write(script, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()})) {
    storage::remove_tree(folder);
    return Error{written.message()};
  }
  const auto began = system.now();
  bool answered = false;
  // With these constants, the ping is sent at most about 23 times, roughly every four seconds.
  while (!answered && system.now() - began < kPingWait) {
    // The error code from start is not checked, so a failed send just waits out its retry
    // interval.
    system.start(exe, {"-r", script.string()});
    const auto tried = system.now();
    while (system.now() - tried < kPingRetry) {
      if (is_pong_file(pong)) {
        answered = true;
        break;
      }
      system.sleep_for(kPingPoll);
    }
  }
  // The folder is removed whether or not the pong file appeared.
  storage::remove_tree(folder);
  return ok_status();
}

}  // namespace

std::string ping_script(const fs::path& pong) {
  std::string path = utf8_lossy(pong.native());
  // Backslashes become forward slashes before the path is quoted into the script.
  for (char& c : path) c = c == '\\' ? '/' : c;
  // The byte-order mark and CR LF match the disk form used for the installed script.
  return "\xEF\xBB\xBF(function(){var f=new File(" + js_string_literal(path) +
         ");if(f.open(\"w\")){f.write(\"ok\");f.close();}})();\r\n";
}

Status ensure_after_effects_ready(const fs::path& exe, AeSystem& system) {
  // A running After Effects with a project skips the start and the wait and goes straight to the
  // ping.
  if (!system.has_open_project()) {
    if (std::error_code ec = system.start(exe, {})) return cannot_start(ec);
    const auto started = system.now();
    while (!system.has_open_project()) {
      // The wait checks for a project once per second and fails once kStartWait has passed.
      if (system.now() - started > kStartWait) return Error{i18n::text("ae.start_timeout")};
      system.sleep_for(1s);
    }
    system.sleep_for(kWindowSettle);
  }
  return ping(exe, system);
}

Outcome<std::string> launch_after_effects(const std::string& script, std::optional<std::uint32_t> year,
                                          AeSystem& system) {
  const fs::path script_path(script);
  std::error_code ec;
  // The script must have exactly the launcher's file name and be a regular file; a status error
  // also rejects it.
  if (script_path.filename() != kRunScriptName || !fs::is_regular_file(fs::status(script_path, ec)) || ec)
    return Error{i18n::text("ae.run_script_not_found", {script})};

  const std::vector<AeInstall> installs = after_effects_versions();
  if (installs.empty()) return Error{i18n::text("ae.not_found_hint")};
  const AeInstall* chosen = &installs.front();
  // A year that matches no installation falls back to the newest one, which sorts first.
  if (year)
    for (const AeInstall& install : installs)
      if (install.year == *year) {
        chosen = &install;
        break;
      }

  const fs::path exe(chosen->path);
  if (Status ready = ensure_after_effects_ready(exe, system); !ready.ok()) return Error{ready.error()};
  // The launcher is sent only after After Effects is ready; the chosen program's path is the
  // answer.
  if (std::error_code started = system.start(exe, {"-r", script})) return cannot_start(started);
  return chosen->path;
}

}  // namespace tp::ae
