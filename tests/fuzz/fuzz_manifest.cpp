// A project manifest from disk, as damaged or as hostile as a synced folder can make it:
// the reference collector and the old-format loader answer a value or an error, never crash.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "src/storage/load_project.h"
#include "src/storage/manifest_refs.h"
#include "tests/fuzz/scratch_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto refs = tp::storage::collect_manifest_refs(text)) {
    for (const std::string& key : *refs)
      if (key.find('\0') != std::string::npos) __builtin_trap();
  }
  tp::storage::collect_manifest_paths(text);

  const auto file = scratch_folder() / "project.json";
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  tp::storage::load_project_v3(file.string());
  return 0;
}
