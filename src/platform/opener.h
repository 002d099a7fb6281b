#pragma once
// The system's opener, for the host core as well as for the page's opener commands. Nothing
// goes through a shell.

#include <optional>
#include <string>
#include <string_view>

namespace tp {

// Opens `url` with the system's default handler; the error text on failure.
std::optional<std::string> open_with_default_handler(std::string_view url);

}  // namespace tp
