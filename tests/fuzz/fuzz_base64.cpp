// Strict Base64: every text decodes or is refused, and what decodes encodes back to the same
// text (there is exactly one accepted spelling of any bytes).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "src/core/base64.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto decoded = tp::base64::decode(text);
  if (decoded.ok() && tp::base64::encode(decoded.value()) != text) __builtin_trap();
  auto again = tp::base64::decode(tp::base64::encode(std::span(data, size)));
  if (!again.ok() || again.value() != std::vector<std::uint8_t>(data, data + size)) __builtin_trap();
  return 0;
}
