/*
 * Checks each path rule against tables in a shared JSON fixture, case by case. It also checks a
 * short list of sound extensions directly to show that the comparison is exact.
 */
#include "src/storage/path_rules.h"

#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace tp::storage {
namespace {

// The cases are shared with the page's tests, so both sides keep the same rules.
const nlohmann::json& fixture() {
  // The fixture is read and parsed once, on first use, and the same parsed tables serve every
  // test.
  static const nlohmann::json cases = [] {
    std::ifstream in(std::string(TP_FIXTURES_DIR) + "/path_rules.json");
    return nlohmann::json::parse(in);
  }();
  return cases;
}

void expect_table(const char* table, bool (*rule)(std::string_view)) {
  // Stops the test if the table has no cases, so a vanished table cannot pass silently.
  ASSERT_FALSE(fixture()[table].empty());
  for (const auto& c : fixture()[table]) {
    const std::string input = c["input"];
    // The failure message names the table and the input that broke the rule.
    EXPECT_EQ(rule(input), c["ok"].get<bool>()) << table << ": " << input;
  }
}

TEST(PathRules, SafeNamesFollowTheSharedTable) { expect_table("isSafeName", is_safe_name); }

TEST(PathRules, LenientPathsFollowTheSharedTable) { expect_table("lenient", check_rel_path_lenient); }

TEST(PathRules, StrictPathsFollowTheSharedTable) { expect_table("strict", check_project_rel_path); }

TEST(PathRules, ReferenceKeysMatchThePagesLowerCase) {
  ASSERT_FALSE(fixture()["refKey"].empty());
  for (const auto& c : fixture()["refKey"]) {
    const std::string input = c["input"];
    EXPECT_EQ(normalize_ref_path(input), c["key"].get<std::string>()) << input;
  }
}

TEST(PathRules, AudioExtensionsAreComparedExactly) {
  for (const char* ext : {"au", "wav", "bin", "mpeg", "3g2", "weba", "aifc"})
    EXPECT_TRUE(is_audio_ext(ext)) << ext;
  // Capitals, empty text and a trailing space are all rejected, because `is_audio_ext` lower-cases
  // and trims nothing.
  for (const char* ext : {"WAV", "txt", "png", "", "wav "}) EXPECT_FALSE(is_audio_ext(ext)) << ext;
}

}  // namespace
}  // namespace tp::storage
