// The command bodies of the UI language shared with the host.

#include "config/app_context.h"
#include "src/i18n/language_bodies.h"
#include "src/platform/app.h"
#include "src/i18n/ui_language.h"

namespace tp::bodies {

void set_ui_language(App& app, std::string lang) { i18n::set_ui_language(app.context(), lang); }

std::optional<std::string> installer_language() { return i18n::installer_language(); }

}  // namespace tp::bodies
