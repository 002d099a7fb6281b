#pragma once
// The web document embedded into the executable: Brotli-compressed files generated at build
// time, with the SHA-256 digests of its scripts, and the asset service's answers.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tp {

struct AssetEntry {
  std::string_view path;                     // "/index.html"
  std::span<const std::uint8_t> compressed;  // Brotli bytes
  std::size_t plain_size = 0;                // decompressed size; 0 when not known
};

struct AssetTable {
  std::span<const AssetEntry> entries;               // sorted by path in byte order (the generator's order)
  std::span<const std::string_view> script_digests;  // "'sha256-…'" of every script file
  // Digests of each page's own inline scripts; one entry, "/index.html".
  std::span<const std::pair<std::string_view, std::span<const std::string_view>>> page_digests;

  // The entry stored under exactly `path`, or nullptr.
  const AssetEntry* find(std::string_view path) const;
  // The script digests followed by the page's own digests.
  std::vector<std::string> digests_for_page(std::string_view path) const;
};

// The table generated from the built web document.
const AssetTable& embedded_assets();

// One answer of the asset service.
struct ServedAsset {
  std::string path;                // the table path that answered, after the fallbacks
  std::vector<std::uint8_t> body;  // decompressed bytes
  std::string content_type;
  std::optional<std::string> csp;  // the completed policy, for ".html" answers only
};

struct AppContext;

// Serves a request path of the page's origin ("/", "/assets/x.js", "/unknown" → the page).
// Nothing when not even "index.html" is in the table.
// A query ("?view=hub") or fragment after the path is ignored.
std::optional<ServedAsset> serve_asset(const AppContext& context, std::string_view request_path);

// The content type of an answer: ".svg" by name, else by the first bytes (WebAssembly, fonts,
// pictures), else by the extension; "application/octet-stream" when nothing fits.
std::string asset_content_type(std::string_view path, std::span<const std::uint8_t> body);

// The plain bytes of an entry. Throws std::runtime_error when they do not decompress.
std::vector<std::uint8_t> decompress_asset(const AssetEntry& entry);

}  // namespace tp
