/*
 * A table-driven test of inline_script_texts. Each row gives an HTML text and the script bodies
 * expected from it, in document order. The rows cover external scripts, quoting inside tags,
 * letter case, comments and style elements, an early closing tag, line-end normalisation,
 * look-alike tag names and an unterminated script.
 */
#include "tools/embed_assets/inline_scripts.h"

#include <gtest/gtest.h>

namespace tp::embed {
namespace {

using Texts = std::vector<std::string>;

TEST(InlineScripts, FindsEveryScriptWithTextAndNothingElse) {
  struct Row {
    const char* name;
    const char* html;
    Texts expected;
  };
  // Each row's name is a full sentence, so a failure reads as the rule that broke.
  const Row rows[] = {
      {"module script without text gives none",
       "<head><script type=\"module\" crossorigin src=\"/assets/index-1.js\"></script></head>",
       {}},
      {"any number of inline scripts, in order",
       "<script>one()</script><script type=\"module\" src=\"/m.js\"></script>\n<script>\n  two();\n</script>",
       {"one()", "\n  two();\n"}},
      {"a quoted > in an attribute does not end the tag",
       "<script data-x=\"a>b\" data-y='c>d'>go()</script>",
       {"go()"}},
      {"tag names in any case", "<SCRIPT>up()</Script >", {"up()"}},
      {"comments and style elements are skipped",
       "<!-- <script>old()</script> "
       "--><style>a::after{content:'<script>no()</script>'}</style><script>yes()</script>",
       {"yes()"}},
      {"a closing tag inside a string still ends the script (as in the browser)",
       "<script>var s = '</script>'</script>",
       {"var s = '"}},
      {"CR LF and lone CR become LF", "<script>a();\r\nb();\rc();</script>", {"a();\nb();\nc();"}},
      {"longer tag names are not scripts", "<scripts>no()</scripts><scriptx>no()</scriptx>", {}},
      {"an unterminated script gives none", "<script>never()", {}},
  };
  // The row name is streamed into the failure message, so a failing case names itself.
  for (const Row& row : rows) EXPECT_EQ(inline_script_texts(row.html), row.expected) << row.name;
}

}  // namespace
}  // namespace tp::embed
