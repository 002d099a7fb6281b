/*
 * Asks the dialog service for message boxes, confirmations and file or folder choices, and turns
 * its answers into what the command bodies return. The save, open, package and export choosers
 * build their requests with the current UI language. Each path answer goes through chosen_path,
 * which gives none for a cancel, a missing path or a path that is not UTF-8, and logs the last to
 * stderr with its bytes escaped. The export choosers pass the project's exports folder as the
 * start only when storage gives one whose path is UTF-8.
 */
#include "src/dialogs/dialog_commands.h"

#include <cstdio>

#include "src/storage/project_state.h"
#include "src/core/text.h"

namespace tp::dialogs {

namespace {

std::optional<std::string> exports_folder_text(const ProjectDir& project_dir) {
  const std::optional<std::filesystem::path> folder = storage::exports_dir(project_dir);
  // A folder that is not UTF-8 is dropped, so the request then carries no start folder.
  if (!folder || !is_utf8(folder->native())) return std::nullopt;
  return folder->native();
}

std::string escaped(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    // Printable ASCII is kept except the backslash, which is escaped too so that "\x" in the log
    // always marks an escaped byte; byte 0xC3 becomes \xC3.
    if (b >= 0x20 && b < 0x7F && c != '\\') {
      out += c;
    } else {
      // Room for four characters and the terminating NUL.
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    }
  }
  return out;
}

std::optional<std::string> choose(DialogService& dialogs, const DialogRequest& request) {
  return chosen_path(dialogs.ask(request));
}

}  // namespace

std::optional<std::string> chosen_path(const DialogAnswer& answer) {
  // A cancel and an accepted answer without a path both count as no choice.
  if (!answer.accepted || !answer.path) return std::nullopt;
  if (!is_utf8(*answer.path)) {
    std::fprintf(stderr, "tessaplan: a chosen path is not valid text and was taken as no choice: %s\n",
                 escaped(*answer.path).c_str());
    return std::nullopt;
  }
  return answer.path;
}

void message_dialog(DialogService& dialogs, std::string_view message, bool error) {
  // The answer is ignored; the call returns once the box is closed.
  dialogs.ask(message_request(message, error));
}

bool confirm_dialog(DialogService& dialogs, std::string_view message) {
  return dialogs.ask(confirm_request(message)).accepted;
}

std::optional<std::string> pick_folder(DialogService& dialogs, std::string_view title) {
  return choose(dialogs, pick_folder_request(title));
}

std::optional<std::string> pick_save_path(DialogService& dialogs, std::string_view default_name) {
  return choose(dialogs, pick_save_path_request(default_name, i18n::current_language()));
}

std::optional<std::string> pick_project_json(DialogService& dialogs) {
  return choose(dialogs, pick_project_json_request(i18n::current_language()));
}

std::optional<std::string> pick_package_path(DialogService& dialogs, std::string_view project_file,
                                             std::string_view default_name) {
  return choose(dialogs, pick_package_path_request(project_file, default_name, i18n::current_language()));
}

std::optional<std::string> pick_export_file(DialogService& dialogs, const ProjectDir& project_dir,
                                            std::string_view default_name, std::string_view filter_name,
                                            std::string_view ext) {
  const std::optional<std::string> start = exports_folder_text(project_dir);
  return choose(dialogs,
                pick_export_file_request(default_name, filter_name, ext, start, i18n::current_language()));
}

std::optional<std::string> pick_export_dir(DialogService& dialogs, const ProjectDir& project_dir) {
  const std::optional<std::string> start = exports_folder_text(project_dir);
  return choose(dialogs, pick_export_dir_request(start, i18n::current_language()));
}

}  // namespace tp::dialogs
