#pragma once
// The UI language as the page reports it: held for the host's own messages and left in
// "ui-language.txt" for the cut-sync script inside After Effects.

#include <optional>
#include <string>
#include <string_view>

#include "src/i18n/messages.h"

namespace tp {
struct AppContext;
}

namespace tp::i18n {

// A copy of the code the page reported last; empty until the first report.
std::string ui_language();

// The language a code selects: exactly "en" English, exactly "ko" Korean, anything else
// (empty, "ja", "EN", "en-US", ...) Japanese.
Lang language_for(std::string_view code);

// Holds `lang` as the host's UI language, whatever it is. For exactly "ja", "en" or "ko" it
// first writes the two bytes as the whole of "ui-language.txt" in the application's folder
// of the roaming application data; a failure there leaves the file as it was and is not
// reported, since the page can do nothing about it.
void set_ui_language(const AppContext& app, std::string_view lang);

// The language the installer recorded for this user, unchanged (no trimming, no check);
// nothing when it cannot be read or is no text.
std::optional<std::string> installer_language();

}  // namespace tp::i18n
