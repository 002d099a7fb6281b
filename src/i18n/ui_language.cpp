/*
 * Holds the page's UI language code in one process-wide string behind a reader-writer lock, and
 * mirrors the codes "ja", "en" and "ko" into a file in the roaming application data. Setting a
 * code writes the file first, then replaces the string under the exclusive lock.
 */
#include "src/i18n/ui_language.h"

#include <fstream>
#include <mutex>
#include <shared_mutex>
#include <system_error>

#include "config/app_context.h"
#include "src/i18n/registry_text.h"
#include "src/platform/app_data_dirs.h"
#include "src/platform/registry.h"

namespace tp::i18n {

namespace {

// The process-wide code. Readers copy it under the shared lock and decide on their copy, so
// a slow message never holds up a language change.
struct UiLanguage {
  std::shared_mutex lock;
  std::string code;
};

UiLanguage& state() {
  // Built once on the first call, even when threads race to it.
  static UiLanguage value;
  return value;
}

constexpr std::string_view kLanguageFileName = "ui-language.txt";
constexpr std::string_view kInstallerKey = "Software\\Quillmark Works\\Tessaplan";
constexpr std::string_view kInstallerValue = "Language";

void write_language_file(const AppContext& app, std::string_view lang) {
  const auto base = platform::roaming_app_data_dir();
  if (!base.ok()) return;
  const std::filesystem::path folder = base.value() / app.identifier;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return;
  // Truncation and binary mode leave exactly the code's bytes in the file, with no newline added.
  std::ofstream file(folder / kLanguageFileName, std::ios::binary | std::ios::trunc);
  file.write(lang.data(), static_cast<std::streamsize>(lang.size()));
}

}  // namespace

std::string ui_language() {
  std::shared_lock guard(state().lock);
  return state().code;
}

Lang language_for(std::string_view code) {
  if (code == "en") return Lang::En;
  if (code == "ko") return Lang::Ko;
  return Lang::Ja;
}

void set_ui_language(const AppContext& app, std::string_view lang) {
  // The file write stays outside the lock, so readers never wait on the disk. The string itself
  // takes any code.
  if (lang == "ja" || lang == "en" || lang == "ko") write_language_file(app, lang);
  std::unique_lock guard(state().lock);
  state().code.assign(lang);
}

std::optional<std::string> installer_language() {
  const auto value = platform::read_current_user_value(kInstallerKey, kInstallerValue);
  if (!value) return std::nullopt;
  return registry_text(value->type, value->data);
}

}  // namespace tp::i18n
