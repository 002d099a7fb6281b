/*
 * Tests the asset service against a small table built in the test and against the embedded table.
 * It covers the fallbacks from a request path to a stored entry and content types by name, leading
 * bytes and extension. It also checks that only page answers carry a policy, that lookup needs the
 * exact path, and that decompression works with and without a known size.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "config/app_context.h"
#include "config/asset_table.h"
#include "config/tests/test_util.h"

namespace tp {
namespace {

using test::as_text;

// A small table of our own, to reach every fallback and type.
struct SmallTable {
  // entries and table only view the strings and bytes owned by files. They stay valid only while
  // this object lives where it was built.
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files;
  std::vector<AssetEntry> entries;
  AssetTable table;

  explicit SmallTable(std::vector<std::pair<std::string, std::string>> plain) {
    // Sorting by path gives the byte order the table requires, and keeps plain[i] lined up with
    // files[i] for each plain size.
    std::sort(plain.begin(), plain.end());
    for (const auto& [path, bytes] : plain) files.emplace_back(path, test::brotli(bytes));
    for (std::size_t i = 0; i < files.size(); ++i)
      entries.push_back(AssetEntry{files[i].first, files[i].second, plain[i].second.size()});
    table.entries = entries;
  }
};

// A short body that sniffing types as image/png. It is used both under an extensionless path and
// under an .svg name, where the name wins.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);

SmallTable small_table() {
  return SmallTable({{"/index.html", "<p>page</p>"},
                     {"/guide.html", "<p>guide</p>"},
                     {"/docs/index.html", "<p>docs</p>"},
                     {"/my file.js", "run()"},
                     {"/a.css", "a{}"},
                     {"/pic", kPng},
                     {"/x.SVG", "<svg/>"},
                     {"/data.json", "{}"}});
}

TEST(AssetService, FallsBackToPagesAndFinallyToIndex) {
  SmallTable small = small_table();
  AppContext context = build_app_context(small.table);
  struct Row {
    const char* request;
    const char* path;
  };
  // "/guide" is reached by adding ".html", and "/docs" or "/docs/" by adding "index.html". A
  // trailing slash after a file is dropped, and "%20" is decoded. A query or fragment is cut away.
  // A bad escape and a changed case both end at the page, because lookup is exact.
  const Row rows[] = {{"/", "/index.html"},
                      {"", "/index.html"},
                      {"/index.html", "/index.html"},
                      {"/guide", "/guide.html"},
                      {"/docs", "/docs/index.html"},
                      {"/docs/", "/docs/index.html"},
                      {"/guide.html/", "/guide.html"},
                      {"/my%20file.js", "/my file.js"},
                      {"/nothing/here.png", "/index.html"},
                      {"/index.html?view=hub", "/index.html"},
                      {"/a.css#x", "/a.css"},
                      {"/%zz", "/index.html"},
                      {"/INDEX.HTML", "/index.html"}};
  for (const Row& row : rows) {
    auto answer = serve_asset(context, row.request);
    ASSERT_TRUE(answer) << row.request;
    EXPECT_EQ(answer->path, row.path) << row.request;
  }
  // The root answers with the decompressed page bytes, not the stored Brotli bytes.
  EXPECT_EQ(as_text(serve_asset(context, "/")->body), "<p>page</p>");
}

TEST(AssetService, TypesByNameBytesAndExtensionWithPolicyOnPagesOnly) {
  SmallTable small = small_table();
  AppContext context = build_app_context(small.table);
  struct Row {
    const char* request;
    const char* type;
  };
  const Row rows[] = {{"/", "text/html"},          {"/my%20file.js", "text/javascript"},
                      {"/a.css", "text/css"},      {"/pic", "image/png"},
                      {"/x.SVG", "image/svg+xml"}, {"/data.json", "application/json"}};
  for (const Row& row : rows) {
    auto answer = serve_asset(context, row.request);
    ASSERT_TRUE(answer) << row.request;
    EXPECT_EQ(answer->content_type, row.type) << row.request;
    // Only answers whose final path ends in ".html" carry a policy. The extensionless "/guide"
    // gets the policy computed for "/guide.html", the path after fallback.
    EXPECT_EQ(answer->csp.has_value(), answer->path.ends_with(".html")) << row.request;
  }
  EXPECT_EQ(serve_asset(context, "/guide")->csp, completed_csp(context, "/guide.html"));
}

TEST(AssetService, ContentTypeSniffsTheFirstBytes) {
  struct Row {
    const char* path;
    std::string body;
    const char* type;
  };
  using namespace std::string_literals;
  // Only the .svg name beats the bytes: PNG bytes under "/icon.svg" still give image/svg+xml.
  // Otherwise recognised leading bytes decide, even with no extension, as "/f" shows. An
  // unrecognised header under the unknown ".bin" extension gives octet-stream.
  const Row rows[] = {{"/m.bin", "\0asm\1\0\0\0"s, "application/wasm"},
                      {"/fonts/jp.ttf", "OTTO\0\x0c"s, "application/font-sfnt"},
                      {"/f.ttf", "\0\1\0\0\0\x10"s, "application/font-sfnt"},
                      {"/f", "ttcf...."s, "application/font-sfnt"},
                      {"/f.woff2", "wOF2...."s, "font/woff2"},
                      {"/icon.svg", kPng, "image/svg+xml"},
                      {"/i.bin", "RIFF\0\0\0\0WEBPVP8 "s, "image/webp"},
                      {"/s.bin", "RIFF\0\0\0\0WAVEfmt "s, "audio/wav"},
                      {"/r.bin", "RIFX\0\0\0\0WAVEfmt "s, "application/octet-stream"},
                      {"/t.js", "export {}"s, "text/javascript"},
                      {"/t.mjs", "export {}"s, "text/javascript"},
                      {"/t.html", "<!doctype html>"s, "text/html"},
                      {"/t.json", "[]"s, "application/json"},
                      {"/unknown", "plain"s, "application/octet-stream"}};
  for (const Row& row : rows) {
    std::vector<std::uint8_t> body(row.body.begin(), row.body.end());
    EXPECT_EQ(asset_content_type(row.path, body), row.type) << row.path;
  }
}

// find does no case folding, adds no '/', decodes no escapes, drops no trailing slash and falls
// back to no index; all of that belongs to serve_asset.
TEST(AssetService, LookupNeedsTheExactStoredPath) {
  SmallTable small = small_table();
  for (const char* path : {"/index.html", "/a.css", "/pic", "/x.SVG", "/my file.js"})
    EXPECT_NE(small.table.find(path), nullptr) << path;
  for (const char* path : {"/index.htm", "/INDEX.HTML", "index.html", "/index.html/", "/x.svg",
                           "/my%20file.js", "/docs", "", "/"})
    EXPECT_EQ(small.table.find(path), nullptr) << path;

  // Without "/index.html" there is no last fallback, so even the root and missing files get no
  // answer.
  SmallTable no_page(std::vector<std::pair<std::string, std::string>>{{"/a.js", "x"}});
  AppContext context = build_app_context(no_page.table);
  EXPECT_FALSE(serve_asset(context, "/"));
  EXPECT_FALSE(serve_asset(context, "/b.js"));
}

// A known plain size must match exactly: one byte more throws, as does a stream cut in half. A
// size of 0 means unknown, and the output grows to 200000 bytes as needed.
TEST(AssetService, DecompressesWithAndWithoutAKnownSize) {
  const std::string plain(200000, 'q');
  std::vector<std::uint8_t> compressed = test::brotli(plain);
  EXPECT_EQ(as_text(decompress_asset(AssetEntry{"/q", compressed, plain.size()})), plain);
  EXPECT_EQ(as_text(decompress_asset(AssetEntry{"/q", compressed, 0})), plain);
  EXPECT_THROW(decompress_asset(AssetEntry{"/q", compressed, plain.size() + 1}), std::runtime_error);
  compressed.resize(compressed.size() / 2);
  EXPECT_THROW(decompress_asset(AssetEntry{"/q", compressed, 0}), std::runtime_error);
}

// The table the build generated: sorted for the lookup, every body decompressing to its size,
// the extra files byte for byte, and the answers the page relies on.
TEST(EmbeddedAssets, HoldTheWebDocumentTheEncoderAndTheFont) {
  const AssetTable& table = embedded_assets();
  // A strict less-than also proves that no path appears twice.
  for (std::size_t i = 1; i < table.entries.size(); ++i)
    EXPECT_LT(table.entries[i - 1].path, table.entries[i].path);
  for (const AssetEntry& entry : table.entries) {
    EXPECT_NE(table.find(entry.path), nullptr) << entry.path;
    // Every generated entry records its true decompressed size, so a plain size of 0 occurs only
    // for an empty file.
    EXPECT_EQ(decompress_asset(entry).size(), entry.plain_size) << entry.path;
  }

  const AppContext context = build_app_context(table);
  struct Row {
    const char* request;
    const char* file;
    const char* type;
  };
  // Each macro names a file that read_file loads; the served body must equal it byte for byte.
  const Row rows[] = {{"/ffmpeg/ffmpeg-core.wasm", TP_TEST_FFMPEG_CORE_WASM, "application/wasm"},
                      {"/ffmpeg/ffmpeg-core.js", TP_TEST_FFMPEG_CORE_JS, "text/javascript"},
                      {"/fonts/jp.ttf", TP_TEST_JP_FONT, "application/font-sfnt"}};
  for (const Row& row : rows) {
    auto answer = serve_asset(context, row.request);
    ASSERT_TRUE(answer) << row.request;
    // These files are answered under their own path with no fallback, and with no policy since
    // none ends in ".html".
    EXPECT_EQ(answer->path, row.request);
    EXPECT_EQ(answer->content_type, row.type);
    EXPECT_FALSE(answer->csp);
    EXPECT_TRUE(as_text(answer->body) == test::read_file(row.file))
        << row.request << " differs from " << row.file;
  }

  auto root = serve_asset(context, "/");
  auto page = serve_asset(context, "/index.html");
  // A nested unknown path with a trailing slash still falls back to the page.
  auto unknown = serve_asset(context, "/projects/unknown/");
  ASSERT_TRUE(root && page && unknown);
  EXPECT_EQ(root->body, page->body);
  EXPECT_EQ(unknown->path, "/index.html");
  EXPECT_EQ(page->content_type, "text/html");
  EXPECT_EQ(page->csp, completed_csp(context, "/index.html"));

  // Requires at least one .svg entry in the generated table, so its type by name is checked on
  // real data.
  auto svg = std::find_if(table.entries.begin(), table.entries.end(),
                          [](const AssetEntry& e) { return e.path.ends_with(".svg"); });
  ASSERT_NE(svg, table.entries.end());
  EXPECT_EQ(serve_asset(context, svg->path)->content_type, "image/svg+xml");
  // Every .js and .css entry must still be typed by its extension, whatever its leading bytes.
  for (const AssetEntry& entry : table.entries) {
    if (entry.path.ends_with(".js") || entry.path.ends_with(".css")) {
      EXPECT_EQ(serve_asset(context, entry.path)->content_type,
                entry.path.ends_with(".js") ? "text/javascript" : "text/css")
          << entry.path;
    }
  }
}

}  // namespace
}  // namespace tp
