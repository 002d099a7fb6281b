/*
 * Tests the manifest reference functions. It checks the keys drawn from "layerFiles" and cut
 * reference images, refusal of damaged, older and over-nested texts, and acceptance of trailing
 * white space. It also checks that the one-pass `scan_manifest` agrees with `parse_json_text` and
 * `collect_manifest_paths` on many edge-case texts, including duplicate keys.
 */
#include "src/storage/manifest_refs.h"

#include <string>

#include <gtest/gtest.h>

#include "src/storage/path_rules.h"

namespace tp::storage {
namespace {

TEST(CollectManifestRefs, ListsLayerFilesAndReferenceImagesAsKeys) {
  // A cut with a non-string "refImage", a cut that is a plain string and a cut with no "refImage"
  // add nothing; "p/m": 7 is skipped; "audioTracks" is ignored.
  const auto refs = collect_manifest_refs(R"({
    "formatVersion": 4,
    "cuts": [{"refImage": "Refs\\Cut 1-0123456789abcdef.PNG"}, {"refImage": 3}, "x", {"id": "c"},
             {"refImage": "Refs/ÄRGER.png"}],
    "audioTracks": [{"relPath": "Audio/Theme.wav"}],
    "layerFiles": {"p/l": "Pages/P/L-0123456789abcdef.png", "p/m": 7, "p/n": ""}
  })");
  ASSERT_TRUE(refs);
  // Backslashes become slashes and letters become small, non-ASCII too: "Refs\\Cut 1-…PNG" becomes
  // "refs/cut 1-….png".
  EXPECT_EQ(*refs, (RefKeys{"pages/p/l-0123456789abcdef.png", "", "refs/cut 1-0123456789abcdef.png",
                            "refs/ärger.png"}));
}

TEST(CollectManifestRefs, AnswersNoneForDamagedAndOlderManifests) {
  // 200 nested lists exceed the 128-level limit.
  std::string deep(200, '[');
  deep += std::string(200, ']');
  // Each text fails: a syntax error, "layerFiles" that is not an object, "layerFiles" missing, a
  // root that is not an object, two values, a byte-order mark or invalid UTF-8.
  const char* const cases[] = {
      "",
      "{",
      R"({"layerFiles": []})",
      R"({"layerFiles": null})",
      R"({"formatVersion": 3, "cuts": []})",
      R"([{"layerFiles": {}}])",
      R"({"layerFiles": {}} {"layerFiles": {}})",
      "\xEF\xBB\xBF{\"layerFiles\": {}}",
      "{\"layerFiles\": {\"a\": \"Pages/\xFF.png\"}}",
  };
  for (const char* text : cases) EXPECT_FALSE(collect_manifest_refs(text)) << text;
  EXPECT_FALSE(collect_manifest_refs(R"({"layerFiles": {}, "x": )" + deep + "}"));
}

TEST(CollectManifestRefs, AcceptsTrailingWhiteSpaceAndDeepButLimitedNesting) {
  // Trailing white space is allowed, unlike trailing values.
  EXPECT_EQ(collect_manifest_refs("{\"layerFiles\": {}}\n \t"), RefKeys{});
  const std::string nested = std::string(120, '[') + std::string(120, ']');
  // 120 lists inside the root object stay within the limit of 128.
  EXPECT_EQ(collect_manifest_refs(R"({"layerFiles": {}, "x": )" + nested + "}"), RefKeys{});
}

// The one-pass scan a save uses must agree with the parsed value on every shape of text.
TEST(ScanManifest, AgreesWithTheParsedValue) {
  // 127 lists inside the root object make exactly 128 levels and are accepted; 128 lists make 129
  // and are refused.
  const std::string deep = std::string(127, '[') + std::string(127, ']');
  const std::string too_deep = std::string(128, '[') + std::string(128, ']');
  // The cases cover non-object roots, nested and non-string members, duplicate keys in every
  // order, cuts in the wrong shape, trailing text, the nesting limit and scalar values of every
  // kind.
  const std::string cases[] = {
      "",
      "{",
      "[]",
      "7",
      R"("text")",
      "{}",
      R"({"layerFiles": {}})",
      R"({"layerFiles": {"a": "Pages/A.png", "b": 1, "c": {"d": "Pages/nested.png"}, "e": ["Pages/x.png"]}})",
      R"({"layerFiles": {"a": "Pages/first.png", "a": "Pages/last.png"}})",
      R"({"layerFiles": {"a": "Pages/first.png", "a": null}})",
      R"({"layerFiles": {"a": "Pages/a.png"}, "layerFiles": {"b": "Pages/b.png"}})",
      R"({"layerFiles": {"a": "Pages/a.png"}, "layerFiles": []})",
      R"({"layerFiles": [], "layerFiles": {"a": "Pages/a.png"}})",
      R"({"x": {"layerFiles": {"a": "Pages/a.png"}}, "layerFiles": {}})",
      R"({"layerFiles": {}, "cuts": [{"refImage": "Refs/a.png"}, {"refImage": "Refs/b.png", "refImage": 2},
          {"refImage": 2, "refImage": "Refs/c.png"}, [{"refImage": "Refs/no.png"}], {"x": {"refImage": "Refs/no2.png"}},
          {"refImage": {"refImage": "Refs/no3.png"}}, "Refs/no4.png"]})",
      R"({"layerFiles": {}, "cuts": [{"refImage": "Refs/a.png"}], "cuts": [{"refImage": "Refs/b.png"}]})",
      R"({"layerFiles": {}, "cuts": [{"refImage": "Refs/a.png"}], "cuts": {"refImage": "Refs/b.png"}})",
      R"({"cuts": [{"refImage": "Refs/a.png"}], "layerFiles": {"k": "Pages/K.png"}})",
      R"({"layerFiles": {"a": "Pages/\u00c4.png", "b": "Pages\\p\\B.png"}})",
      R"({"layerFiles": {}} {"layerFiles": {}})",
      R"({"layerFiles": {}} x)",
      "{\"layerFiles\": {}}\n \t",
      "\xEF\xBB\xBF{\"layerFiles\": {}}",
      "{\"layerFiles\": {\"a\": \"Pages/\xFF.png\"}}",
      R"({"layerFiles": {}, "x": )" + deep + "}",
      R"({"layerFiles": {}, "x": )" + too_deep + "}",
      R"({"layerFiles": {"a": "Pages/a.png"}, "n": [1, 2.5, -3, true, false, null, "s"]})",
  };
  for (const std::string& text : cases) {
    const std::optional<nlohmann::json> parsed = parse_json_text(text);
    const std::optional<std::vector<std::string>> paths = collect_manifest_paths(text);
    std::optional<RefKeys> expected;
    if (paths) {
      expected.emplace();
      // The expected keys are built with the same normalization `RefScanner` applies.
      for (const std::string& path : *paths) expected->insert(normalize_ref_path(path));
    }
    const ManifestScan scan = scan_manifest(text);
    // `object` must be true exactly when the strict parse gives an object, even when no
    // "layerFiles" is present.
    EXPECT_EQ(scan.object, parsed && parsed->is_object()) << text;
    EXPECT_EQ(scan.refs, expected) << text;
  }
}

}  // namespace
}  // namespace tp::storage
