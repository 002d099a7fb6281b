#pragma once
// What the program asks of a native dialog, as plain data: built here for each purpose, shown
// by a DialogService (the platform's, or a scripted one in test builds).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/i18n/messages.h"

namespace tp::dialogs {

// The title of the message and question boxes, the same in every language.
inline constexpr std::string_view kProductName = "Tessaplan";
// The owner of the message and question boxes, when that window exists.
inline constexpr std::string_view kMainWindow = "main";

enum class DialogKind {
  Message,     // one OK button; information or error
  Confirm,     // OK and Cancel
  PickFolder,  // choose one folder
  SaveFile,    // choose a file to write
  OpenFile,    // choose one existing file
};

// One filter of a chooser: its shown name and one extension without the dot.
struct FileFilter {
  std::string name;
  std::string extension;
  bool operator==(const FileFilter&) const = default;
};

struct DialogRequest {
  DialogKind kind = DialogKind::Message;
  std::string title;
  std::string message;                      // the boxes' text
  bool error = false;                       // a message box of the error kind
  std::vector<FileFilter> filters;          // in the order shown
  std::optional<std::string> start_folder;  // none: the platform's choice
  std::optional<std::string> default_name;  // the file name shown at start
  std::optional<std::string> owner;         // window label; none for the choosers
  bool operator==(const DialogRequest&) const = default;
};

// The lower-case name of a kind, as logs and dialog scripts write it.
std::string_view kind_name(DialogKind kind);

// A box with one OK button, of the error kind when `error`, owned by window "main".
DialogRequest message_request(std::string_view message, bool error);
// An OK/Cancel box owned by window "main".
DialogRequest confirm_request(std::string_view message);
// The folder chooser with the page's own title, unchanged.
DialogRequest pick_folder_request(std::string_view title);
// The save chooser of a new project (one filter, "tspl").
DialogRequest pick_save_path_request(std::string_view default_name, i18n::Lang lang);
// The open chooser of a manifest, an autosave or an old-format project, in that filter order.
DialogRequest pick_project_json_request(i18n::Lang lang);
// Starts in the folder that holds the project's folder, when `project_file` has two parents.
DialogRequest pick_package_path_request(std::string_view project_file, std::string_view default_name,
                                        i18n::Lang lang);
// The save chooser of one export file, starting in `exports_folder` when there is one.
DialogRequest pick_export_file_request(std::string_view default_name, std::string_view filter_name,
                                       std::string_view ext, const std::optional<std::string>& exports_folder,
                                       i18n::Lang lang);
// The folder chooser of an export, starting in `exports_folder` when there is one.
DialogRequest pick_export_dir_request(const std::optional<std::string>& exports_folder, i18n::Lang lang);

// The parent of the parent of `path`, on the text alone; none when either is missing (a bare
// file name, a file in the root folder).
std::optional<std::string> grandparent_folder(std::string_view path);

// The path a save chooser answers for `chosen` when its filter is `extension`: unchanged when
// it already ends with "." and the extension (ASCII letter case ignored), else with them added.
std::string with_extension(std::string_view chosen, std::string_view extension);

}  // namespace tp::dialogs
