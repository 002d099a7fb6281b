#pragma once
// The command bodies of the UI language. Each area defines its bodies; only src/app wires them
// into the command table (see src/app/command_entries.h).

#include <optional>
#include <string>

namespace tp {
class App;
}  // namespace tp

namespace tp::bodies {

// Sets the host's UI language.
void set_ui_language(App& app, std::string lang);
// The installer's language, if recorded.
std::optional<std::string> installer_language();

}  // namespace tp::bodies
