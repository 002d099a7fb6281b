/*
 * Looks assets up by path, gathers the script digests of a page and unpacks an entry's
 * Brotli-compressed body. find needs the entries sorted by path; decompress_asset relies on a
 * nonzero plain size and streams otherwise.
 */
#include "config/asset_table.h"

#include <brotli/decode.h>

#include <algorithm>
#include <new>
#include <stdexcept>

namespace tp {

const AssetEntry* AssetTable::find(std::string_view path) const {
  // Binary search, valid only while entries are in ascending path order; among equal paths the
  // first is returned.
  auto it = std::lower_bound(entries.begin(), entries.end(), path,
                             [](const AssetEntry& entry, std::string_view p) { return entry.path < p; });
  if (it == entries.end() || it->path != path) return nullptr;
  return &*it;
}

std::vector<std::string> AssetTable::digests_for_page(std::string_view path) const {
  // Shared script digests come first, then those of every page_digests pair for this exact path,
  // duplicates kept.
  std::vector<std::string> digests(script_digests.begin(), script_digests.end());
  for (const auto& [page, own] : page_digests)
    if (page == path) digests.insert(digests.end(), own.begin(), own.end());
  return digests;
}

std::vector<std::uint8_t> decompress_asset(const AssetEntry& entry) {
  std::vector<std::uint8_t> out;
  if (entry.plain_size > 0) {
    out.resize(entry.plain_size);
    std::size_t size = out.size();
    // A known size must be met exactly; shorter or failed output throws.
    if (BrotliDecoderDecompress(entry.compressed.size(), entry.compressed.data(), &size, out.data()) ==
            BROTLI_DECODER_RESULT_SUCCESS &&
        size == out.size())
      return out;
    throw std::runtime_error("cannot decompress the asset " + std::string(entry.path));
  }
  // Size unknown: stream into a growing buffer.
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (state == nullptr) throw std::bad_alloc();
  const std::uint8_t* in = entry.compressed.data();
  std::size_t in_left = entry.compressed.size();
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    std::size_t used = out.size();
    // Grows by doubling from 64 KiB, then trims the unused tail after each call, so the next round
    // continues at the real end.
    out.resize(std::max<std::size_t>(used * 2, 64 * 1024));
    std::uint8_t* next = out.data() + used;
    std::size_t out_left = out.size() - used;
    result = BrotliDecoderDecompressStream(state, &in_left, &in, &out_left, &next, nullptr);
    out.resize(out.size() - out_left);
  }
  BrotliDecoderDestroyInstance(state);
  // A stream that stops for more input, fails, or leaves unread bytes throws.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || in_left != 0)
    throw std::runtime_error("cannot decompress the asset " + std::string(entry.path));
  return out;
}

}  // namespace tp
