// The percent-encoded path headers of the byte transfers: any header bytes decode to a path
// or to one of the two documented errors.

#include <cstddef>
#include <cstdint>
#include <string>

#include "src/commands/raw_body.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string value(reinterpret_cast<const char*>(data), size);
  const tp::Headers headers({{"X-Rel", value}, {"x-dir", value}});
  for (const char* name : {"x-rel", "x-dir", "x-path"}) {
    auto decoded = tp::read_ipc_header(headers, name);
    if (!decoded.ok()) {
      const std::string& error = decoded.error();
      if (error.rfind("missing header: ", 0) != 0 && error.rfind("bad header: ", 0) != 0) __builtin_trap();
    } else if (decoded.value().find('\0') != std::string::npos) {
      __builtin_trap();
    }
  }
  return 0;
}
