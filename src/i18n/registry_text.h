#pragma once
// The text of a registry value, decoded the way the installer's language is read.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace tp::i18n {

// The UTF-8 text of a string, expandable-string or multi-string value stored as UTF-16
// little-endian: unpaired surrogates and an odd last byte become U+FFFD, trailing NULs are
// dropped, and in a multi-string the NULs between the strings become line feeds. Nothing for
// any other kind of value.
std::optional<std::string> registry_text(std::uint32_t type, std::span<const std::uint8_t> data);

}  // namespace tp::i18n
