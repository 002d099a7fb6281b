// This platform has no registry: every value is absent.

#include "src/platform/registry.h"

namespace tp::platform {

std::optional<RegistryValue> read_current_user_value(std::string_view, std::string_view) {
  return std::nullopt;
}

}  // namespace tp::platform
