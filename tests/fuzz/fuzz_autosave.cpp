// An autosave file as a crash, a full disk or another program may leave it: the reader
// answers the four fields or a fault with its position, never crashes; every stored file it
// accepts is strict Base64.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <variant>

#include "src/autosave/autosave_data.h"
#include "src/core/base64.h"
#include "tests/fuzz/scratch_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto file = scratch_folder() / "board-01.bak";
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  auto read = tp::autosave::read_autosave_file(file);
  if (auto* ok = std::get_if<tp::autosave::AutosaveData>(&read)) {
    for (const auto& entry : ok->files) tp::base64::decode(entry.base64);
  } else if (std::get<tp::autosave::AutosaveReadError>(read).description.size() > 4096) {
    // A fault text quotes an excerpt, never the file.
    __builtin_trap();
  }
  return 0;
}
