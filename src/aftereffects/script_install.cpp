/*
 * Keeps the cut-sync script in every installation's Scripts folder. A copy's state comes from
 * comparing its bytes with cutsync_script_text. Installing writes each folder directly; if any
 * write fails, it runs the program once more through the elevator and then rereads every state to
 * decide success. Refreshing rewrites only copies that exist and differ.
 */
#include "src/aftereffects/script_install.h"

#include <fstream>
#include <iterator>
#include <string>

#include "src/aftereffects/cutsync_script.h"
#include "src/i18n/messages.h"
#include "src/storage/atomic_write.h"

namespace tp::ae {

namespace fs = std::filesystem;

namespace {

// Gives nullopt when the file cannot be opened or a read fails; callers treat nullopt as no copy.
std::optional<std::string> read_whole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

std::error_code write_script(const fs::path& dir, std::string_view bytes, storage::FileSystem& fs) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  return storage::atomic_write(dir / kCutSyncFileName, {data, bytes.size()}, fs);
}

std::vector<AeScriptsDir> installed_dirs() {
  const std::vector<AeInstall> installs = after_effects_versions();
  return ae_scripts_dirs(installs);
}

}  // namespace

std::vector<AeScriptStatus> ae_script_states(std::span<const AeScriptsDir> dirs, std::string_view expected) {
  std::vector<AeScriptStatus> states;
  states.reserve(dirs.size());
  for (const AeScriptsDir& dir : dirs) {
    const std::optional<std::string> bytes = read_whole(dir.dir / kCutSyncFileName);
    // The first flag marks a byte-equal copy and the second a copy that differs; a missing file
    // sets neither.
    states.push_back({dir.name, bytes && *bytes == expected, bytes && *bytes != expected});
  }
  return states;
}

std::vector<Status> write_ae_scripts(std::span<const AeScriptsDir> dirs, storage::FileSystem& fs) {
  const std::string bytes = cutsync_script_text();
  std::vector<Status> results;
  results.reserve(dirs.size());
  for (const AeScriptsDir& dir : dirs) {
    std::error_code ec;
    // The Scripts folder is created first; if that fails, the write is skipped and the error is
    // reported for this folder.
    fs::create_directories(dir.dir, ec);
    if (!ec) ec = write_script(dir.dir, bytes, fs);
    // There is one result per folder, in the order of dirs.
    results.push_back(ec ? Status(Error{ec.message()}) : ok_status());
  }
  return results;
}

std::vector<AeScriptStatus> ae_script_status() {
  return ae_script_states(installed_dirs(), cutsync_script_text());
}

std::vector<AeScriptStatus> refresh_ae_scripts(storage::FileSystem& fs) {
  const std::string expected = cutsync_script_text();
  for (const AeScriptsDir& dir : installed_dirs()) {
    const std::optional<std::string> bytes = read_whole(dir.dir / kCutSyncFileName);
    // Missing copies are not created here, and a failed rewrite is ignored; the status read
    // afterwards shows it.
    if (bytes && *bytes != expected) write_script(dir.dir, expected, fs);
  }
  return ae_script_status();
}

Outcome<std::vector<AeScriptStatus>> install_ae_scripts(Elevator& elevator, storage::FileSystem& fs) {
  const std::vector<AeScriptsDir> dirs = installed_dirs();
  // With no installation, there is nothing to install into, so this is an error rather than an
  // empty success.
  if (dirs.empty()) return Error{i18n::text("ae.not_found")};
  bool all_written = true;
  // Every write result is checked; one failure is enough to need elevation.
  for (const Status& result : write_ae_scripts(dirs, fs)) all_written = all_written && result.ok();
  if (all_written) return ae_script_status();

  Outcome<fs::path> exe = elevator.own_executable();
  if (!exe.ok()) return Error{exe.error()};
  // One elevated copy writes into every installation, so one prompt covers them all.
  const std::optional<int> code = elevator.run_install_only(exe.value());
  std::vector<AeScriptStatus> states = ae_script_status();
  // Success needs exit code 0 and every copy current; a missing exit code also counts as failure.
  bool all_current = code == 0;
  for (const AeScriptStatus& state : states) all_current = all_current && state.installed;
  if (!all_current) return Error{i18n::text("ae.install_not_permitted")};
  return states;
}

// Writes into every installation and discards the results; the caller that needs success rereads
// the states.
void install_ae_scripts_only() { write_ae_scripts(installed_dirs()); }

}  // namespace tp::ae
