// The bytes the host writes for After Effects: the installed script and string literals.

#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "src/aftereffects/cutsync_script.h"
#include "src/aftereffects/js_literal.h"
#include "src/aftereffects/launch.h"
#include "src/aftereffects/tests/ae_tree.h"

namespace tp::ae {
namespace {

// TP_FIXTURES_DIR comes from the build as the root of the test fixtures.
const std::filesystem::path kFixtures = std::filesystem::path(TP_FIXTURES_DIR) / "aftereffects";

// The stored script fixture, passed through disk_script_bytes, must equal the disk fixture byte
// for byte.
TEST(CutSyncScript, DiskFormMatchesTheGoldenFileThePageIsCheckedAgainstToo) {
  const std::string stored = test::read_file(kFixtures / "script_sample.stored.jsx");
  EXPECT_EQ(disk_script_bytes(stored), test::read_file(kFixtures / "script_sample.disk.jsx"));
}

TEST(CutSyncScript, CarriesTheScriptOfTheSourceTreeAndInstallsOneBomAndOnlyCrLf) {
  EXPECT_EQ(stored_cutsync_script(), test::read_file(TP_CUTSYNC_JSX));
  const std::string disk = cutsync_script_text();
  ASSERT_TRUE(disk.starts_with("\xEF\xBB\xBF/*"));
  EXPECT_EQ(disk.find("\xEF\xBB\xBF", 3), std::string::npos);
  // The byte-order mark comes first, so the first line feed is never at index 0 and `disk[i - 1]`
  // stays in range.
  for (std::size_t i = disk.find('\n'); i != std::string::npos; i = disk.find('\n', i + 1))
    ASSERT_EQ(disk[i - 1], '\r') << "lone LF at byte " << i;
  EXPECT_TRUE(disk.ends_with("}\r\n"));
}

// Each fixture case must produce its expected literal, and that literal parsed as JSON must give
// back the original text.
TEST(JsStringLiteral, WritesTheSharedCases) {
  std::ifstream in(kFixtures / "js_literal_cases.json");
  const nlohmann::json cases = nlohmann::json::parse(in)["cases"];
  ASSERT_FALSE(cases.empty());
  for (const auto& c : cases) {
    const std::string text = c["text"];
    EXPECT_EQ(js_string_literal(text), c["literal"].get<std::string>()) << text;
    EXPECT_EQ(nlohmann::json::parse(js_string_literal(text)).get<std::string>(), text);
  }
}

// The expected script is one line behind the byte-order mark ending in CR LF; the path's inner
// quotes are escaped and its non-ASCII bytes stay as they are.
TEST(PingScript, WritesOneLineBehindTheBomWithTheQuotedPongPath) {
  EXPECT_EQ(ping_script("/tmp/\xE7\xB5\xB5 \"x\"/pong.txt"),
            "\xEF\xBB\xBF(function(){var f=new File(\"/tmp/\xE7\xB5\xB5 \\\"x\\\"/pong.txt\");"
            "if(f.open(\"w\")){f.write(\"ok\");f.close();}})();\r\n");
}

}  // namespace
}  // namespace tp::ae
