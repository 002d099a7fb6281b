#include "src/storage/manifest_refs.h"

#include <string>

#include <gtest/gtest.h>

namespace tp::storage {
namespace {

TEST(CollectManifestRefs, ListsLayerFilesAndReferenceImagesAsKeys) {
  const auto refs = collect_manifest_refs(R"({
    "formatVersion": 4,
    "cuts": [{"refImage": "Refs\\Cut 1-0123456789abcdef.PNG"}, {"refImage": 3}, "x", {"id": "c"},
             {"refImage": "Refs/ÄRGER.png"}],
    "audioTracks": [{"relPath": "Audio/Theme.wav"}],
    "layerFiles": {"p/l": "Pages/P/L-0123456789abcdef.png", "p/m": 7, "p/n": ""}
  })");
  ASSERT_TRUE(refs);
  EXPECT_EQ(*refs, (RefKeys{"pages/p/l-0123456789abcdef.png", "", "refs/cut 1-0123456789abcdef.png",
                            "refs/ärger.png"}));
}

TEST(CollectManifestRefs, AnswersNoneForDamagedAndOlderManifests) {
  std::string deep(200, '[');
  deep += std::string(200, ']');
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
  EXPECT_EQ(collect_manifest_refs("{\"layerFiles\": {}}\n \t"), RefKeys{});
  const std::string nested = std::string(120, '[') + std::string(120, ']');
  EXPECT_EQ(collect_manifest_refs(R"({"layerFiles": {}, "x": )" + nested + "}"), RefKeys{});
}

}  // namespace
}  // namespace tp::storage
