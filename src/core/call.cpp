/*
 * Finds a call's header value by name, ignoring ASCII letter case; the first stored match wins.
 */
#include "src/core/call.h"

#include "src/core/text.h"

namespace tp {

const std::string* Headers::find(std::string_view name) const {
  for (const auto& [key, value] : entries_)
    if (equal_ignoring_ascii_case(key, name)) return &value;
  return nullptr;
}

}  // namespace tp
