/*
 * Builds each DialogRequest as plain data. chooser fills in only the kind and the title, while box
 * adds the fixed product title, the message and the "main" owner. Each public builder then adds
 * its filters, default name or start folder. Chooser titles and most filter names come from
 * i18n::text in the caller's language, but the project filter name stays fixed. grandparent_folder
 * and with_extension work on path text alone and touch no file.
 */
#include "src/dialogs/dialog_request.h"

#include <algorithm>
#include <filesystem>

#include "src/core/text.h"

namespace tp::dialogs {

namespace {

constexpr std::string_view kProjectFilter = "Tessaplan Project";

// Leaves message, error, start folder, default name and owner at their defaults, so a chooser
// never carries an owner window; callers add filters and folders afterwards.
DialogRequest chooser(DialogKind kind, std::string title) {
  DialogRequest request;
  request.kind = kind;
  request.title = std::move(title);
  return request;
}

// Every box gets the same title and owner whatever the language; only the message varies.
DialogRequest box(DialogKind kind, std::string_view message) {
  DialogRequest request;
  request.kind = kind;
  request.title = std::string(kProductName);
  request.message = std::string(message);
  request.owner = std::string(kMainWindow);
  return request;
}

// has_relative_path is false for "" and for a root alone such as "/", so neither has a parent
// here. For "/Film.tspl" the parent is "/". For "Film.tspl" parent_path is empty, which the next
// check turns into none.
std::optional<std::string> parent_folder(const std::filesystem::path& path) {
  if (!path.has_relative_path()) return std::nullopt;  // empty, or a root folder alone
  std::filesystem::path parent = path.parent_path();
  if (parent.empty()) return std::nullopt;
  return parent.string();
}

}  // namespace

// These names are the "kind" values that ScriptedDialogs compares script entries against and
// writes to its log; the trailing return covers a value outside the enumerators.
std::string_view kind_name(DialogKind kind) {
  switch (kind) {
  case DialogKind::Message:
    return "message";
  case DialogKind::Confirm:
    return "confirm";
  case DialogKind::PickFolder:
    return "folder";
  case DialogKind::SaveFile:
    return "save";
  case DialogKind::OpenFile:
    return "open";
  }
  return "message";
}

DialogRequest message_request(std::string_view message, bool error) {
  DialogRequest request = box(DialogKind::Message, message);
  request.error = error;
  return request;
}

DialogRequest confirm_request(std::string_view message) { return box(DialogKind::Confirm, message); }

DialogRequest pick_folder_request(std::string_view title) {
  return chooser(DialogKind::PickFolder, std::string(title));
}

DialogRequest pick_save_path_request(std::string_view default_name, i18n::Lang lang) {
  DialogRequest request = chooser(DialogKind::SaveFile, i18n::text("dialogs.save_project_title", lang));
  // Only the title follows lang; the project filter's name is the same in every language.
  request.filters = {{std::string(kProjectFilter), "tspl"}};
  request.default_name = std::string(default_name);
  return request;
}

DialogRequest pick_project_json_request(i18n::Lang lang) {
  DialogRequest request = chooser(DialogKind::OpenFile, i18n::text("dialogs.open_project_title", lang));
  // The filter order is the order the chooser lists them: project files first, then autosaves
  // (.bak), then the old JSON format.
  request.filters = {{std::string(kProjectFilter), "tspl"},
                     {i18n::text("dialogs.filter_autosave", lang), "bak"},
                     {i18n::text("dialogs.filter_old_format", lang), "json"}};
  return request;
}

DialogRequest pick_package_path_request(std::string_view project_file, std::string_view default_name,
                                        i18n::Lang lang) {
  DialogRequest request = chooser(DialogKind::SaveFile, i18n::text("dialogs.save_package_title", lang));
  request.filters = {{"zip", "zip"}};
  request.default_name = std::string(default_name);
  // "/work/Projects/Film/Film.tspl" gives "/work/Projects", the folder beside the project's own
  // folder; a path with fewer than two parents leaves the start folder to the platform.
  request.start_folder = grandparent_folder(project_file);
  return request;
}

DialogRequest pick_export_file_request(std::string_view default_name, std::string_view filter_name,
                                       std::string_view ext, const std::optional<std::string>& exports_folder,
                                       i18n::Lang lang) {
  DialogRequest request = chooser(DialogKind::SaveFile, i18n::text("dialogs.export_file_title", lang));
  request.filters = {{std::string(filter_name), std::string(ext)}};
  request.default_name = std::string(default_name);
  // None here keeps start_folder unset, so the platform picks where the chooser opens.
  request.start_folder = exports_folder;
  return request;
}

DialogRequest pick_export_dir_request(const std::optional<std::string>& exports_folder, i18n::Lang lang) {
  DialogRequest request = chooser(DialogKind::PickFolder, i18n::text("dialogs.export_dir_title", lang));
  request.start_folder = exports_folder;
  return request;
}

// Applies parent_folder twice: "Projects/Film/Film.tspl" gives "Projects/Film", then "Projects";
// "/Film.tspl" gives "/", whose second step is none because a root alone has no parent.
std::optional<std::string> grandparent_folder(std::string_view path) {
  const std::optional<std::string> parent = parent_folder(std::filesystem::path(path));
  if (!parent) return std::nullopt;
  return parent_folder(std::filesystem::path(*parent));
}

// Only the last suffix counts, so "/p/take.tar" with "zip" becomes "/p/take.tar.zip". Because the
// size check is strict, a name that is only ".tspl" gets the suffix again. An empty extension
// returns the name unchanged.
std::string with_extension(std::string_view chosen, std::string_view extension) {
  std::string result(chosen);
  if (extension.empty()) return result;
  const std::string suffix = "." + std::string(extension);
  const bool has = result.size() > suffix.size() && ends_with_ignoring_ascii_case(result, suffix);
  return has ? result : result + suffix;
}

}  // namespace tp::dialogs
