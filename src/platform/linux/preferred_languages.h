#pragma once
// The user's preferred languages for the web view, from the locale variables of the
// environment. WebKit derives them from the process locale, which falls back to "C" (and the
// page to "en-US") whenever the user's locale is not generated on the system.

#include <functional>
#include <string>
#include <vector>

namespace tp::gtk {

// Reads one environment variable; null when unset.
using EnvReader = std::function<const char*(const char* name)>;

// The language tags ("ko-KR", "ja") of the first non-empty of LANGUAGE, LC_ALL, LC_MESSAGES
// and LANG, in the order GLib reads them for messages; LANGUAGE may list several, separated
// by ':'. Codesets and modifiers are dropped; "C", "POSIX" and malformed entries are passed
// over; empty when the user states no language.
std::vector<std::string> preferred_languages(const EnvReader& env);

}  // namespace tp::gtk
