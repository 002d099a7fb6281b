/*
 * Finds the per-user log folder and wraps folder creation and whole-file writes, so that failures
 * come back as the system's error text.
 */
#include "src/logs/log_folder.h"

#include <cerrno>
#include <cstdio>

#include "config/app_context.h"
#include "src/i18n/messages.h"
#include "src/platform/app_data_dirs.h"

namespace tp::logs {

namespace {

// Reads errno, so it must run right after the failing call, before anything else can change errno.
Error last_system_error() { return Error{std::error_code(errno, std::system_category()).message()}; }

}  // namespace

Outcome<std::filesystem::path> app_log_dir(const AppContext& app) {
  const auto base = platform::local_app_data_dir();
  if (!base.ok()) return Error{i18n::text("log.folder_unavailable", {base.error()})};
  return base.value() / app.identifier / "logs";
}

Status create_folder(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return Error{ec.message()};
  return ok_status();
}

Status write_file(const std::filesystem::path& file, std::string_view bytes, const char* mode) {
  std::FILE* stream = std::fopen(file.c_str(), mode);
  if (stream == nullptr) return last_system_error();
  const bool written =
      std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size() && std::fflush(stream) == 0;
  // The write error is captured before fclose can change errno. A close failure is reported only
  // when the write itself succeeded.
  const Error write_error = written ? Error{} : last_system_error();
  if (std::fclose(stream) != 0 && written) return last_system_error();
  if (!written) return write_error;
  return ok_status();
}

}  // namespace tp::logs
