#pragma once
// Read access to the current user's registry values, where the installer records its choices.
// Platforms without a registry answer nothing.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tp::platform {

// Value kinds that hold text.
inline constexpr std::uint32_t kRegSz = 1;
inline constexpr std::uint32_t kRegExpandSz = 2;
inline constexpr std::uint32_t kRegMultiSz = 7;

// A value as stored: its kind and its raw bytes (text kinds hold UTF-16 little-endian).
struct RegistryValue {
  std::uint32_t type = 0;
  std::vector<std::uint8_t> data;
};

// The value `name` of `key` under the current user's hive, opened for reading; nothing when
// the key cannot be opened or the value is missing or unreadable.
std::optional<RegistryValue> read_current_user_value(std::string_view key, std::string_view name);

}  // namespace tp::platform
