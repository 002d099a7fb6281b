/*
 * Tests message lookup and filling: the Japanese default before any language is set, which codes
 * switch the language, how each language orders the same slot values, that inserted values are not
 * scanned for slots, how unknown ids and missing values appear, and the catalogue check on the
 * real rows and on rows built to hold each kind of fault. The fixture points HOME at a fresh
 * temporary folder and unsets XDG_DATA_HOME for each test.
 */
#include "src/i18n/messages.h"

#include <gtest/gtest.h>

#include "config/app_context.h"
#include "src/i18n/catalogue.h"
#include "src/i18n/ui_language.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace tp::i18n {
namespace {

class MessagesTest : public ::testing::Test {
protected:
  test::TempDir home;
  test::ScopedEnv home_env{"HOME", home.path().string()};
  test::ScopedEnv data_env{"XDG_DATA_HOME", std::nullopt};
  AppContext app = [] {
    AppContext context;
    context.identifier = "com.mirel.tessaplan";
    return context;
  }();
};

// Runs first in its own process under ctest: nothing has reported a language yet.
TEST_F(MessagesTest, MessagesAreJapaneseBeforeThePageReportsALanguage) {
  // Depends on no earlier test having set a language in the same process; an empty code reads as
  // Japanese.
  EXPECT_EQ(ui_language(), "");
  EXPECT_EQ(current_language(), Lang::Ja);
  EXPECT_EQ(text("log.not_found", {"/x"}), "見つかりません: /x");
}

TEST_F(MessagesTest, OnlyExactlyEnAndKoLeaveJapanese) {
  // Only the exact lower-case codes "en" and "ko" switch; case variants, regional tags, empty and
  // unknown codes give Japanese, while ui_language still reports the code as given.
  const struct {
    const char* code;
    const char* expected;
  } cases[] = {
      {"en", "Not found: /x"},      {"ko", "찾을 수 없습니다: /x"},  {"ja", "見つかりません: /x"},
      {"EN", "見つかりません: /x"}, {"en-US", "見つかりません: /x"}, {"Ko", "見つかりません: /x"},
      {"", "見つかりません: /x"},   {"fr", "見つかりません: /x"},
  };
  for (const auto& c : cases) {
    set_ui_language(app, c.code);
    EXPECT_EQ(ui_language(), c.code);
    EXPECT_EQ(text("log.not_found", {"/x"}), c.expected) << "code \"" << c.code << "\"";
  }
}

TEST_F(MessagesTest, EachLanguagePlacesTheSameValuesInItsOwnOrder) {
  // The same two values land where each language's template puts its slots.
  EXPECT_EQ(text("file.read_failed_at", Lang::En, {"Pages/a.png", "denied"}),
            "Failed to read Pages/a.png: denied");
  EXPECT_EQ(text("file.read_failed_at", Lang::Ja, {"Pages/a.png", "denied"}),
            "Pages/a.png の読み込みに失敗: denied");
  EXPECT_EQ(text("file.read_failed_at", Lang::Ko, {"Pages/a.png", "denied"}),
            "Pages/a.png 읽기 실패: denied");
  EXPECT_EQ(text("package.add_failed", Lang::Ja, {"Film/a.png", "e"}),
            "zip に入れられません（Film/a.png）: e");
}

TEST_F(MessagesTest, ValuesAreInsertedAsTheyAreAndNeverReadForSlots) {
  // The values "{1}" and "{0}" appear as plain text: fill copies a value and moves past it without
  // reading it for markers.
  EXPECT_EQ(text("file.read_failed_at", Lang::En, {"{1}", "{0}"}), "Failed to read {1}: {0}");
  EXPECT_EQ(text("save.picture_missing", Lang::Ko, {"Pages/p/l.png"}),
            "[missing] 그림 파일을 찾을 수 없습니다: Pages/p/l.png");
}

TEST_F(MessagesTest, UnknownIdsAndMissingValuesShowThemselves) {
  EXPECT_EQ(text("no.such.message", Lang::En), "no.such.message");
  // With only one value given, "{1}" stays in place.
  EXPECT_EQ(text("file.read_failed_at", Lang::En, {"a"}), "Failed to read a: {1}");
}

TEST(CatalogueTest, EveryMessageHasThreeTemplatesWithTheSameSlots) {
  const auto faults = check_catalogue(catalogue());
  for (const auto& fault : faults) ADD_FAILURE() << fault;
  // A near-empty catalogue would pass the check, so a minimum row count is required too.
  EXPECT_GT(catalogue().size(), 60u);
}

TEST(CatalogueTest, TheCheckFindsEveryKindOfFault) {
  // Each row holds one fault except the first two; the second "ok" row reuses the id.
  const Message rows[] = {
      {"ok", "{0} と {1}", "{0} and {1}", "{0}와 {1}"},
      {"ok.reordered", "{1} の {0}", "{0} of {1}", "{1}의 {0}"},
      {"missing.slot", "{0}", "{0}", "no slot"},
      {"other.slot", "{0}", "{1}", "{0}"},
      {"twice", "{0}{0}", "{0}", "{0}"},
      {"stray.brace", "{0}", "{0}}", "{0}"},
      {"bad.digit", "{2}", "{2}", "{2}"},
      {"skips.zero", "{1}", "{1}", "{1}"},
      {"empty.text", "", "x", "x"},
      {"ok", "a", "a", "a"},
      {"", "a", "a", "a"},
  };
  // Faults come in row order and, within a row, in ja, en, ko order, with a row's id check before
  // its template checks. For "empty.text" the en text becomes the reference, so the equal ko text
  // adds nothing; "other.slot" gives two faults for its en text.
  const std::vector<std::string> expected = {
      "\"missing.slot\": the ko text uses other slots than the ja text",
      "\"other.slot\": the en text uses {1} without {0}",
      "\"other.slot\": the en text uses other slots than the ja text",
      "\"twice\": the en text uses other slots than the ja text",
      "\"twice\": the ko text uses other slots than the ja text",
      "\"stray.brace\": the en text has a brace that is no slot",
      "\"bad.digit\": the ja text has a brace that is no slot",
      "\"bad.digit\": the en text has a brace that is no slot",
      "\"bad.digit\": the ko text has a brace that is no slot",
      "\"skips.zero\": the ja text uses {1} without {0}",
      "\"skips.zero\": the en text uses {1} without {0}",
      "\"skips.zero\": the ko text uses {1} without {0}",
      "\"empty.text\": the ja text is empty",
      "\"ok\": the id is used twice",
      "a message has an empty id",
  };
  EXPECT_EQ(check_catalogue(rows), expected);
}

}  // namespace
}  // namespace tp::i18n
