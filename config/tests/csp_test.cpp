/*
 * Tests the content security policy. The base directives may name only quoted keywords and the
 * blob:, data: and tessaplan: schemes. complete_policy adds script digests only to a script-src
 * that is not exempt. The digests in the embedded asset table must equal SHA-256 digests
 * recomputed here from the decompressed scripts and from the inline scripts of index.html. The
 * completed policy for a page is then split back into directives, and each one is checked.
 */
#include "config/csp.h"

#include <gtest/gtest.h>

#include <regex>

#include "config/app_context.h"
#include "config/tests/test_util.h"

namespace tp {
namespace {

// The directives of a policy text, by name.
std::map<std::string, std::string> parse_policy(const std::string& text) {
  // The text is cut at each "; " and then at a directive's first space. For example, "a b; c"
  // gives {a: "b", c: ""}. A repeated name keeps its last value.
  std::map<std::string, std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("; ", start);
    if (end == std::string::npos) end = text.size();
    std::string directive = text.substr(start, end - start);
    std::size_t space = directive.find(' ');
    out[directive.substr(0, space)] = space == std::string::npos ? "" : directive.substr(space + 1);
    // Adding 2 skips the separator; after the last directive, start passes text.size() and the
    // loop ends.
    start = end + 2;
  }
  return out;
}

TEST(Csp, NamesNoRemoteHost) {
  const CspDirectives policy = content_security_policy();
  std::vector<std::string> names;
  for (const auto& [name, sources] : policy) {
    names.push_back(name);
    std::size_t start = 0;
    // The <= makes an empty sources string, or a doubled or trailing space, yield an empty source,
    // and the expectation rejects it.
    while (start <= sources.size()) {
      // find returns npos after the last source, so min clamps end to the size, and start = size +
      // 1 ends the loop.
      std::size_t end = std::min(sources.find(' ', start), sources.size());
      std::string source = sources.substr(start, end - start);
      // A keyword is a quoted token longer than two characters, such as 'self'; a lone '' does not
      // count.
      const bool keyword = source.size() > 2 && source.front() == '\'' && source.back() == '\'';
      EXPECT_TRUE(keyword || source == "blob:" || source == "data:" || source == "tessaplan:")
          << name << " names " << source;
      start = end + 1;
    }
  }
  // The names come out in the map's iteration order, so the expected list is alphabetical and has
  // twelve entries.
  EXPECT_EQ(names, (std::vector<std::string>{"base-uri", "connect-src", "default-src", "font-src",
                                             "form-action", "frame-src", "img-src", "media-src", "object-src",
                                             "script-src", "style-src", "worker-src"}));
  EXPECT_EQ(csp_exempt_directives(), std::vector<std::string>{"style-src"});
}

TEST(Csp, CompletionAppendsDigestsToScriptsOnly) {
  const CspDirectives policy = {
      {"default-src", "'self'"}, {"script-src", "blob:"}, {"style-src", "'unsafe-inline'"}};
  const std::vector<std::string> digests = {"'sha256-A'", "'sha256-B'"};
  // With digests present, script-src "blob:" gains 'self' and then each digest in the given order.
  EXPECT_EQ(complete_policy(policy, {"style-src"}, digests),
            "default-src 'self'; script-src blob: 'self' 'sha256-A' 'sha256-B'; style-src 'unsafe-inline'");
  // With no digests, script-src is left exactly as it was.
  EXPECT_EQ(complete_policy(policy, {"style-src"}, {}),
            "default-src 'self'; script-src blob:; style-src 'unsafe-inline'");
  // An exempt script-src gets no digests, even though digests are given.
  EXPECT_EQ(complete_policy(policy, {"script-src", "style-src"}, digests),
            "default-src 'self'; script-src blob:; style-src 'unsafe-inline'");
}

// The policy a page answer carries must name exactly the scripts that are embedded: recompute
// every digest from the decompressed table, with an extraction of our own.
TEST(Csp, DigestsMatchTheEmbeddedScripts) {
  const AssetTable& table = embedded_assets();
  std::vector<std::string> scripts;
  // The table's script digests are expected in the order of its .js entries.
  for (const AssetEntry& entry : table.entries)
    if (entry.path.ends_with(".js"))
      scripts.push_back(test::csp_digest(test::as_text(decompress_asset(entry))));
  EXPECT_EQ(std::vector<std::string>(table.script_digests.begin(), table.script_digests.end()), scripts);
  EXPECT_GE(scripts.size(), 2u);  // the encoder's loader and at least the main script

  const AssetEntry* page = table.find("/index.html");
  ASSERT_NE(page, nullptr);
  const std::string html(test::as_text(decompress_asset(*page)));
  std::vector<std::string> inline_digests;
  // The lazy body group ends each element at its first closing tag. The match ignores case.
  const std::regex script(R"(<script\b[^>]*>([\s\S]*?)</script\s*>)", std::regex::icase);
  for (auto it = std::sregex_iterator(html.begin(), html.end(), script); it != std::sregex_iterator(); ++it)
    if ((*it)[1].length() > 0) inline_digests.push_back(test::csp_digest((*it)[1].str()));

  std::vector<std::string> expected = scripts;
  expected.insert(expected.end(), inline_digests.begin(), inline_digests.end());
  EXPECT_EQ(table.digests_for_page("/index.html"), expected);
  // A path with no inline scripts of its own gets only the digests of the script files.
  EXPECT_EQ(table.digests_for_page("/assets/nothing.html"), scripts);

  const AppContext context = build_app_context(table);
  // The page path must give the same policy with or without its leading slash.
  for (const char* path : {"/index.html", "index.html"}) {
    auto directives = parse_policy(completed_csp(context, path));
    std::string script_src = "'self' 'wasm-unsafe-eval' blob:";
    for (const std::string& digest : expected) script_src += " " + digest;
    // Twelve directives, the same count as the base policy's names.
    EXPECT_EQ(directives.size(), 12u);
    EXPECT_EQ(directives["script-src"], script_src);
    EXPECT_EQ(directives["style-src"], "'self' 'unsafe-inline'");
    EXPECT_EQ(directives["font-src"], "'self' data:");
    EXPECT_EQ(directives["connect-src"], "'self' tessaplan: blob: data:");
  }
}

}  // namespace
}  // namespace tp
