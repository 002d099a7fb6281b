/*
 * Checks that a path exists, makes it absolute and hands it to a Revealer. The error-log variant
 * first creates the log folder, so there is always something to show.
 */
#include "src/logs/reveal.h"

#include <system_error>

#include "src/i18n/messages.h"
#include "src/logs/log_folder.h"

namespace tp::logs {

Status reveal_path(std::string_view path, platform::Revealer& revealer) {
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(path, ec);
  if (ec || !std::filesystem::exists(status)) return Error{i18n::text("log.not_found", {path})};
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  if (ec) return Error{i18n::text("log.not_found", {path})};
  // lexically_normal drops "." and ".." parts by text alone. The status taken earlier decides
  // between selecting a file and opening a folder.
  return revealer.reveal(absolute.lexically_normal(), std::filesystem::is_directory(status));
}

Status reveal_error_log(const AppContext& app, platform::Revealer& revealer) {
  const auto folder = app_log_dir(app);
  if (!folder.ok()) return Error{folder.error()};
  if (auto created = create_folder(folder.value()); !created.ok()) return created;
  const std::filesystem::path log = folder.value() / "error.log";
  std::error_code ec;
  const bool is_file = std::filesystem::is_regular_file(log, ec);
  return reveal_path((is_file ? log : folder.value()).string(), revealer);
}

}  // namespace tp::logs
