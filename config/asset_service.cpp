// The asset service: answers the web view's requests on the application's own scheme.
#include <array>
#include <cstring>

#include "config/app_context.h"
#include "config/asset_table.h"

namespace tp {

namespace {

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Only ASCII letters change; other bytes pass through, which is all the extension checks need.
std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%" and two hexadecimal digits become that byte; anything else stays as it is.
std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A "%" without two hex digits after it is copied as it is; "%2F" becomes "/", and as this
    // runs after the trailing slash is cut, decoded slashes become part of the looked-up path.
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// The length check comes first so memcmp never reads past the body; `at` lets a signature sit
// after a fixed header.
bool starts_with_bytes(std::span<const std::uint8_t> body, std::string_view magic, std::size_t at = 0) {
  return body.size() >= at + magic.size() && std::memcmp(body.data() + at, magic.data(), magic.size()) == 0;
}

// The type recognised from the first bytes, or nothing.
std::string_view sniff(std::span<const std::uint8_t> body) {
  using namespace std::string_view_literals;
  struct Magic {
    std::string_view bytes;
    std::size_t at;
    std::string_view type;
  };
  static constexpr std::array<Magic, 17> kMagic = {{
      {"\0asm"sv, 0, "application/wasm"},
      {"OTTO"sv, 0, "application/font-sfnt"},
      {"\0\1\0\0"sv, 0, "application/font-sfnt"},
      {"true"sv, 0, "application/font-sfnt"},
      {"ttcf"sv, 0, "application/font-sfnt"},
      {"wOFF"sv, 0, "font/woff"},
      {"wOF2"sv, 0, "font/woff2"},
      {"\x89PNG\r\n\x1a\n"sv, 0, "image/png"},
      {"\xff\xd8\xff"sv, 0, "image/jpeg"},
      {"GIF8"sv, 0, "image/gif"},
      {"WEBP"sv, 8, "image/webp"},
      {"\0\0\1\0"sv, 0, "image/x-icon"},
      {"%PDF-"sv, 0, "application/pdf"},
      {"WAVE"sv, 8, "audio/wav"},
      {"OggS"sv, 0, "audio/ogg"},
      {"ftyp"sv, 4, "video/mp4"},
      {"PK\3\4"sv, 0, "application/zip"},
  }};
  // The first matching entry wins, so the table order decides between signatures that could both
  // match.
  for (const Magic& magic : kMagic) {
    if (!starts_with_bytes(body, magic.bytes, magic.at)) continue;
    // "WEBP" and "WAVE" stand in a RIFF container.
    if (magic.at == 8 && !starts_with_bytes(body, "RIFF")) continue;
    return magic.type;
  }
  return {};
}

std::string_view by_extension(std::string_view lower_path) {
  struct Ext {
    std::string_view ext;
    std::string_view type;
  };
  static constexpr std::array<Ext, 18> kTypes = {{
      {".js", "text/javascript"},
      {".mjs", "text/javascript"},
      {".css", "text/css"},
      {".html", "text/html"},
      {".htm", "text/html"},
      {".json", "application/json"},
      {".wasm", "application/wasm"},
      {".ttf", "application/font-sfnt"},
      {".otf", "application/font-sfnt"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".ico", "image/x-icon"},
      {".webp", "image/webp"},
      {".txt", "text/plain"},
      {".map", "application/json"},
  }};
  // The first suffix the lowercased path ends with decides; ".woff2" cannot end in ".woff", so the
  // two never clash, and anything unlisted is sent as application/octet-stream.
  for (const Ext& ext : kTypes)
    if (ends_with(lower_path, ext.ext)) return ext.type;
  return "application/octet-stream";
}

}  // namespace

std::string asset_content_type(std::string_view path, std::span<const std::uint8_t> body) {
  const std::string lower = lower_ascii(path);
  // SVG is text with no signature to sniff, so its extension is taken first; otherwise the body's
  // signature wins over the extension, which only decides when no signature matches.
  if (ends_with(lower, ".svg")) return "image/svg+xml";
  if (std::string_view sniffed = sniff(body); !sniffed.empty()) return std::string(sniffed);
  return std::string(by_extension(lower));
}

std::optional<ServedAsset> serve_asset(const AppContext& context, std::string_view request_path) {
  if (context.assets == nullptr) return std::nullopt;
  const AssetTable& table = *context.assets;
  // Query and fragment are dropped and one trailing slash cut before decoding: "/help/?x=1"
  // becomes "help", and an empty or "/" request becomes "index.html".
  std::string_view raw = request_path.substr(0, request_path.find_first_of("?#"));
  if (!raw.empty() && raw.back() == '/') raw.remove_suffix(1);
  std::string path = percent_decode(raw);
  if (!path.empty() && path.front() == '/') path.erase(path.begin());
  if (path.empty()) path = "index.html";

  const AssetEntry* entry = nullptr;
  // Tried in order: the exact path, with ".html", as a folder's index, and finally "/index.html",
  // so any unknown path gets the main page; only a table lacking all four gives nothing.
  for (const std::string& candidate :
       {"/" + path, "/" + path + ".html", "/" + path + "/index.html", std::string("/index.html")}) {
    if ((entry = table.find(candidate)) != nullptr) break;
  }
  if (entry == nullptr) return std::nullopt;

  ServedAsset answer;
  answer.path = std::string(entry->path);
  answer.body = decompress_asset(*entry);
  answer.content_type = asset_content_type(answer.path, answer.body);
  // The content type lowercases the path but this test does not, so it is case-sensitive.
  if (ends_with(answer.path, ".html")) answer.csp = completed_csp(context, answer.path);
  return answer;
}

}  // namespace tp
