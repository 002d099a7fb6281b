// Build-time generator of the embedded asset table.
//
//   tp_embed_assets --dist DIR --out DIR [--cache DIR] [--big-quality Q] [--file /PATH=FILE]...
//
// Takes every file under the built web document DIR (served as "/" and its path relative to
// DIR) and each extra FILE (served as /PATH), compresses each with Brotli and writes into the
// output folder:
//   embedded_assets.bin  the compressed bytes, one file after another;
//   embedded_assets.S    an assembler file that `.incbin`s the blob as `tp_embedded_assets_blob`;
//   embedded_assets.cpp  `tp::embedded_assets()`: the entries sorted by path (byte order) with
//                        offsets and sizes, the script digests and the page digests.
// Digests are "'sha256-<Base64>'" of the plain bytes of every ".js" file and of the text of
// every inline script of every ".html" page. Files up to 1 MiB are compressed at quality 11,
// larger ones at the lower quality `--big-quality` (default 7), files that are compressed
// already (web fonts, pictures, archives) at quality 2: they do not shrink. Compressed bodies are kept in
// the cache folder under the digest of their plain bytes, so that an unchanged file (the
// 32 MB encoder module) is not compressed again when only the web document changed.

#include <brotli/encode.h>
#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tools/embed_assets/inline_scripts.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kBigFile = 1024 * 1024;
constexpr int kStoredQuality = 2;
constexpr std::size_t kListedSize = 64 * 1024;       // smaller files are only counted in the summary
constexpr int kWindowBits = BROTLI_MAX_WINDOW_BITS;  // 16 MiB window: the module is 32 MB

struct Options {
  fs::path dist;
  fs::path out;
  fs::path cache;
  int big_quality = 7;
  std::vector<std::pair<std::string, fs::path>> extras;  // served path → file
};

struct Asset {
  std::string path;  // "/index.html"
  fs::path source;
  std::string plain;
  std::string sha256;  // raw 32 bytes
  std::string compressed;
  int quality = 11;
  bool from_cache = false;
};

[[noreturn]] void fail(const std::string& message) { throw std::runtime_error(message); }

std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) fail("cannot open file " + file.string());
  std::string bytes(fs::file_size(file), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (in.gcount() != static_cast<std::streamsize>(bytes.size())) fail("cannot read file " + file.string());
  return bytes;
}

void write_file(const fs::path& file, std::string_view bytes) {
  fs::path tmp = file;
  tmp += ".tmp~";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) fail("cannot create file " + tmp.string());
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) fail("cannot write file " + tmp.string());
  }
  fs::rename(tmp, file);
}

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string sha256(std::string_view bytes) {
  std::string digest(crypto_hash_sha256_BYTES, '\0');
  crypto_hash_sha256(reinterpret_cast<unsigned char*>(digest.data()),
                     reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  return digest;
}

std::string hex(std::string_view bytes) {
  std::string out(bytes.size() * 2 + 1, '\0');
  sodium_bin2hex(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  out.pop_back();
  return out;
}

// "'sha256-<standard Base64 with padding>'", a source of a policy directive.
std::string csp_digest(std::string_view bytes) {
  std::string digest = sha256(bytes);
  std::string b64(sodium_base64_ENCODED_LEN(digest.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(b64.data(), b64.size(), reinterpret_cast<const unsigned char*>(digest.data()),
                    digest.size(), sodium_base64_VARIANT_ORIGINAL);
  b64.resize(b64.size() - 1);  // the terminating NUL
  return "'sha256-" + b64 + "'";
}

bool compressed_already(std::string_view path) {
  std::string p = lower_ascii(path);
  for (std::string_view ext : {".woff", ".woff2", ".png", ".jpg", ".jpeg", ".gif", ".webp", ".zip", ".gz",
                               ".br", ".mp3", ".mp4", ".m4a", ".ogg"})
    if (ends_with(p, ext)) return true;
  return false;
}

BrotliEncoderMode mode_for(std::string_view path) {
  std::string p = lower_ascii(path);
  for (std::string_view ext : {".js", ".mjs", ".css", ".html", ".svg", ".json", ".txt"})
    if (ends_with(p, ext)) return BROTLI_MODE_TEXT;
  for (std::string_view ext : {".ttf", ".otf", ".woff", ".woff2"})
    if (ends_with(p, ext)) return BROTLI_MODE_FONT;
  return BROTLI_MODE_GENERIC;
}

std::string compress(const Asset& asset) {
  std::size_t size = BrotliEncoderMaxCompressedSize(asset.plain.size());
  if (size == 0) size = asset.plain.size() + 1024;
  std::string out(size, '\0');
  if (!BrotliEncoderCompress(asset.quality, kWindowBits, mode_for(asset.path), asset.plain.size(),
                             reinterpret_cast<const std::uint8_t*>(asset.plain.data()), &size,
                             reinterpret_cast<std::uint8_t*>(out.data())))
    fail("cannot compress " + asset.path);
  out.resize(size);
  return out;
}

std::string cache_name(const Asset& asset) {
  return hex(asset.sha256) + "-q" + std::to_string(asset.quality) + "-w" + std::to_string(kWindowBits) +
         "-m" + std::to_string(static_cast<int>(mode_for(asset.path))) + ".br";
}

// Compresses every asset on all cores, biggest first, reusing the cache folder's bodies.
void compress_all(std::vector<Asset>& assets, const fs::path& cache) {
  std::vector<Asset*> order;
  for (Asset& asset : assets) order.push_back(&asset);
  std::sort(order.begin(), order.end(),
            [](const Asset* a, const Asset* b) { return a->plain.size() > b->plain.size(); });
  std::atomic<std::size_t> next{0};
  std::vector<std::exception_ptr> errors(order.size());
  auto work = [&] {
    for (std::size_t i = next++; i < order.size(); i = next++) {
      Asset& asset = *order[i];
      try {
        fs::path cached = cache.empty() ? fs::path() : cache / cache_name(asset);
        if (!cached.empty() && fs::exists(cached)) {
          asset.compressed = read_file(cached);
          asset.from_cache = true;
        } else {
          asset.compressed = compress(asset);
          if (!cached.empty()) write_file(cached, asset.compressed);
        }
      } catch (...) {
        errors[i] = std::current_exception();
      }
    }
  };
  unsigned count = std::max(1u, std::min<unsigned>(std::thread::hardware_concurrency(), order.size()));
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < count; ++t) threads.emplace_back(work);
  for (std::thread& thread : threads) thread.join();
  for (const std::exception_ptr& error : errors)
    if (error) std::rethrow_exception(error);
}

// Removes the cache bodies that this run did not use (older versions of the files).
void prune_cache(const std::vector<Asset>& assets, const fs::path& cache) {
  std::set<std::string> used;
  for (const Asset& asset : assets) used.insert(cache_name(asset));
  for (const fs::directory_entry& entry : fs::directory_iterator(cache)) {
    std::string name = entry.path().filename().string();
    if (entry.is_regular_file() && ends_with(name, ".br") && !used.count(name)) fs::remove(entry.path());
  }
}

// A C++ string literal holding `text` exactly (octal escapes cannot run into the next character).
std::string cpp_literal(std::string_view text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F && c != '?') {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    }
  }
  return out + "\"sv";
}

// An assembler string holding a file path.
std::string asm_string(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string assembler_file(const fs::path& blob) {
  return "/* Generated by tools/embed_assets: the compressed assets. Do not edit. */\n"
         "    .section .rodata.tp_embedded_assets,\"a\"\n"
         "    .balign 16\n"
         "    .globl tp_embedded_assets_blob\n"
         "    .hidden tp_embedded_assets_blob\n"
         "    .type tp_embedded_assets_blob, %object\n"
         "tp_embedded_assets_blob:\n"
         "    .incbin " +
         asm_string(blob.string()) +
         "\n"
         "    .size tp_embedded_assets_blob, . - tp_embedded_assets_blob\n"
         "    .section .note.GNU-stack,\"\",%progbits\n";
}

std::string index_file(const std::vector<Asset>& assets, const std::vector<std::string>& script_digests,
                       const std::map<std::string, std::vector<std::string>>& page_digests) {
  std::size_t total = 0;
  for (const Asset& asset : assets) total += asset.compressed.size();
  std::string s;
  s += "// Generated by tools/embed_assets: the embedded asset table. Do not edit.\n";
  s += "#include <cstdint>\n#include <span>\n#include <string_view>\n#include <utility>\n\n";
  s += "#include \"config/asset_table.h\"\n\n";
  s += "extern \"C\" const std::uint8_t tp_embedded_assets_blob[" + std::to_string(total) + "];\n\n";
  s += "namespace tp {\n\nnamespace {\n\nusing namespace std::string_view_literals;\n\n";
  s += "// Sorted by path, byte order: AssetTable::find searches it by halves.\n";
  s += "constexpr AssetEntry kEntries[] = {\n";
  std::size_t offset = 0;
  for (const Asset& asset : assets) {
    s += "    {" + cpp_literal(asset.path) + ", {tp_embedded_assets_blob + " + std::to_string(offset) + ", " +
         std::to_string(asset.compressed.size()) + "}, " + std::to_string(asset.plain.size()) + "},\n";
    offset += asset.compressed.size();
  }
  s += "};\n\n";
  auto list = [&](const std::string& name, const std::vector<std::string>& digests) {
    if (digests.empty()) return "constexpr std::span<const std::string_view> " + name + "{};\n";
    std::string out = "constexpr std::string_view " + name + "[] = {\n";
    for (const std::string& digest : digests) out += "    " + cpp_literal(digest) + ",\n";
    return out + "};\n";
  };
  s += list("kScriptDigests", script_digests);
  std::size_t page = 0;
  for (const auto& [path, digests] : page_digests) s += list("kPage" + std::to_string(page++), digests);
  s += "\nconstexpr std::pair<std::string_view, std::span<const std::string_view>> kPageDigests[] = {\n";
  page = 0;
  for (const auto& [path, digests] : page_digests)
    s += "    {" + cpp_literal(path) + ", kPage" + std::to_string(page++) + "},\n";
  s += "};\n\n";
  s += "constexpr AssetTable kTable{kEntries, kScriptDigests, kPageDigests};\n\n";
  s += "}  // namespace\n\nconst AssetTable& embedded_assets() { return kTable; }\n\n}  // namespace tp\n";
  return s;
}

Options parse_options(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (i + 1 >= argc) fail("missing value after " + std::string(arg));
    std::string value = argv[++i];
    if (arg == "--dist") {
      options.dist = value;
    } else if (arg == "--out") {
      options.out = value;
    } else if (arg == "--cache") {
      options.cache = value;
    } else if (arg == "--big-quality") {
      options.big_quality = std::stoi(value);
      if (options.big_quality < 0 || options.big_quality > 11) fail("--big-quality must be 0 to 11");
    } else if (arg == "--file") {
      std::size_t eq = value.find('=');
      if (eq == std::string::npos || value.empty() || value[0] != '/')
        fail("--file needs /PATH=FILE: " + value);
      options.extras.emplace_back(value.substr(0, eq), value.substr(eq + 1));
    } else {
      fail("unknown option " + std::string(arg));
    }
  }
  if (options.dist.empty() || options.out.empty()) fail("--dist and --out are required");
  return options;
}

std::vector<Asset> collect(const Options& options) {
  std::map<std::string, fs::path> files;
  if (!fs::is_directory(options.dist)) fail("not a folder: " + options.dist.string());
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(options.dist)) {
    if (!entry.is_regular_file()) continue;
    files["/" + entry.path().lexically_relative(options.dist).generic_string()] = entry.path();
  }
  for (const auto& [path, file] : options.extras) {
    if (!files.emplace(path, file).second) fail("two files for the asset path " + path);
  }
  if (!files.count("/index.html")) fail("no index.html in " + options.dist.string());
  std::vector<Asset> assets;
  for (const auto& [path, file] : files) {  // std::map: sorted by path, byte order
    Asset asset;
    asset.path = path;
    asset.source = file;
    asset.plain = read_file(file);
    asset.sha256 = sha256(asset.plain);
    asset.quality = compressed_already(path)        ? kStoredQuality
                    : asset.plain.size() > kBigFile ? options.big_quality
                                                    : BROTLI_MAX_QUALITY;
    assets.push_back(std::move(asset));
  }
  return assets;
}

int run(int argc, char** argv) {
  auto start = std::chrono::steady_clock::now();
  if (sodium_init() < 0) fail("cannot initialise libsodium");
  Options options = parse_options(argc, argv);
  std::vector<Asset> assets = collect(options);
  if (!options.cache.empty()) fs::create_directories(options.cache);
  compress_all(assets, options.cache);
  if (!options.cache.empty()) prune_cache(assets, options.cache);

  std::vector<std::string> script_digests;
  std::map<std::string, std::vector<std::string>> page_digests;
  for (const Asset& asset : assets) {
    std::string path = lower_ascii(asset.path);
    if (ends_with(path, ".js")) script_digests.push_back(csp_digest(asset.plain));
    if (ends_with(path, ".html")) {
      std::vector<std::string>& digests = page_digests[asset.path];
      for (const std::string& script : tp::embed::inline_script_texts(asset.plain))
        digests.push_back(csp_digest(script));
    }
  }

  fs::create_directories(options.out);
  std::string blob;
  std::size_t plain_total = 0;
  for (const Asset& asset : assets) {
    blob += asset.compressed;
    plain_total += asset.plain.size();
  }
  const fs::path blob_file = fs::absolute(options.out / "embedded_assets.bin");
  write_file(blob_file, blob);
  write_file(options.out / "embedded_assets.S", assembler_file(blob_file));
  write_file(options.out / "embedded_assets.cpp", index_file(assets, script_digests, page_digests));

  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::size_t small = 0;
  for (const Asset& asset : assets) {
    if (asset.plain.size() < kListedSize) {
      ++small;
      continue;
    }
    std::printf("  %-40s %10zu -> %9zu bytes (q%d%s)\n", asset.path.c_str(), asset.plain.size(),
                asset.compressed.size(), asset.quality, asset.from_cache ? ", cached" : "");
  }
  std::printf("  and %zu files under %zu bytes\n", small, kListedSize);
  std::size_t page_count = 0;
  for (const auto& [path, digests] : page_digests) page_count += digests.size();
  std::printf("embedded %zu files: %zu -> %zu bytes, %zu script and %zu inline-script digests, %.1f s\n",
              assets.size(), plain_total, blob.size(), script_digests.size(), page_count, seconds);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tp_embed_assets: %s\n", e.what());
    return 1;
  }
}
