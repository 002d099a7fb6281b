/*
 * Turns the stored cut-sync script into the exact bytes written to disk, so that a byte comparison
 * can tell whether an installed copy is current.
 */
#include "src/aftereffects/cutsync_script.h"

namespace tp::ae {

namespace {
constexpr std::string_view kBom = "\xEF\xBB\xBF";
}

std::string disk_script_bytes(std::string_view stored) {
  while (stored.starts_with(kBom)) stored.remove_prefix(kBom.size());
  std::string out(kBom);
  // The reservation allows for roughly one added CR per 16 bytes.
  out.reserve(stored.size() + stored.size() / 16 + kBom.size());
  for (std::size_t i = 0; i < stored.size(); ++i) {
    const char c = stored[i];
    // The CR of a CR LF pair is dropped, and every LF then gets a fresh CR. For example,
    // "a\r\nb\nc" becomes "a\r\nb\r\nc", while a lone CR is copied unchanged.
    if (c == '\r' && i + 1 < stored.size() && stored[i + 1] == '\n') continue;
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

std::string cutsync_script_text() { return disk_script_bytes(stored_cutsync_script()); }

}  // namespace tp::ae
