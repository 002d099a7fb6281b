/*
 * Tests parse_semver, to_string and the ordering operators of SemVer. They check that full
 * versions with pre-release and build parts survive a round trip, that malformed texts throw
 * std::invalid_argument, and that precedence follows a strictly ascending chain while build
 * metadata is ignored.
 */
#include "config/semver.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tp {
namespace {

TEST(SemVer, ParsesTheProgramsVersionAndFullForms) {
  SemVer v = parse_semver("0.5.3");
  EXPECT_EQ(v.major, 0u);
  EXPECT_EQ(v.minor, 5u);
  EXPECT_EQ(v.patch, 3u);
  EXPECT_TRUE(v.pre.empty());

  SemVer full = parse_semver("12.0.7-beta.11+build.7-x");
  EXPECT_EQ(full.major, 12u);
  EXPECT_EQ(full.pre, (std::vector<std::string>{"beta", "11"}));
  EXPECT_EQ(full.build, "build.7-x");
  EXPECT_EQ(to_string(full), "12.0.7-beta.11+build.7-x");
}

TEST(SemVer, RejectsTextsThatAreNoVersion) {
  // The rejects include missing or extra parts, a prefix, leading zeros, surrounding spaces, empty
  // or malformed pre-release and build parts, and a major too large for its field.
  for (const char* text :
       {"", "0.5", "0.5.3.1", "v0.5.3", "01.2.3", "1.02.3", "0.5.x", " 0.5.3", "0.5.3 ", "1.2.3-", "1.2.3-01",
        "1.2.3-a..b", "1.2.3+", "1.2.3+a_b", "-1.2.3", "99999999999999999999.0.0"}) {
    EXPECT_THROW(parse_semver(text), std::invalid_argument) << text;
  }
}

TEST(SemVer, OrdersByPrecedenceIgnoringBuildMetadata) {
  // The chain is strictly ascending. It shows numeric identifiers compared as numbers (beta.2 <
  // beta.11), a shorter identifier list before a longer one with the same start, and a pre-release
  // before its release.
  const char* chain[] = {"1.0.0-alpha",  "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta",
                         "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1",       "1.0.0",
                         "1.0.1",        "1.1.0",         "1.10.0",           "2.0.0"};
  for (std::size_t i = 0; i + 1 < std::size(chain); ++i) {
    EXPECT_LT(parse_semver(chain[i]), parse_semver(chain[i + 1])) << chain[i] << " < " << chain[i + 1];
    EXPECT_GT(parse_semver(chain[i + 1]), parse_semver(chain[i]));
  }
  // Two versions that differ only in build metadata compare equal.
  EXPECT_EQ(parse_semver("1.0.0+a"), parse_semver("1.0.0+b"));
}

}  // namespace
}  // namespace tp
