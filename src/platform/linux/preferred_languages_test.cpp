#include "src/platform/linux/preferred_languages.h"

#include <gtest/gtest.h>

#include <map>

namespace tp::gtk {
namespace {

using Env = std::map<std::string, std::string>;

std::vector<std::string> languages_of(const Env& env) {
  return preferred_languages([&](const char* name) -> const char* {
    auto it = env.find(name);
    return it == env.end() ? nullptr : it->second.c_str();
  });
}

TEST(PreferredLanguages, TheFirstSetVariableInGlibsOrderNamesTheLanguages) {
  struct Case {
    Env env;
    std::vector<std::string> languages;
  };
  const Case cases[] = {
      {{{"LANG", "ko_KR.UTF-8"}}, {"ko-KR"}},
      {{{"LANG", "ja_JP.eucJP@traditional"}}, {"ja-JP"}},
      {{{"LANG", "en_US.UTF-8"}, {"LC_MESSAGES", "ja_JP.UTF-8"}}, {"ja-JP"}},
      {{{"LANG", "en_US.UTF-8"}, {"LC_MESSAGES", "ja_JP.UTF-8"}, {"LC_ALL", "ko_KR.UTF-8"}}, {"ko-KR"}},
      {{{"LC_ALL", "en_GB.UTF-8"}, {"LANGUAGE", "ko:ja_JP:en"}}, {"ko", "ja-JP", "en"}},
      // An empty variable counts as unset, as it does for GLib.
      {{{"LANGUAGE", ""}, {"LC_ALL", ""}, {"LANG", "ko_KR.UTF-8"}}, {"ko-KR"}},
      // The C locale states no language: the web view keeps its own default.
      {{{"LANG", "C.UTF-8"}}, {}},
      {{{"LC_ALL", "POSIX"}, {"LANG", "ko_KR.UTF-8"}}, {}},
      {{}, {}},
      // Empty, repeated and malformed entries are passed over.
      {{{"LANGUAGE", "::ko_KR:ko_KR.UTF-8:C:x:ko_:_KR:de_DE/../x:sr_RS@latin:zh_Hant_TW"}},
       {"ko-KR", "sr-RS", "zh-Hant-TW"}},
      {{{"LANG", "toolonglanguage_US"}}, {}},
  };
  for (const auto& c : cases) {
    std::string described;
    for (const auto& [name, value] : c.env) described += name + "=" + value + " ";
    EXPECT_EQ(languages_of(c.env), c.languages) << described;
  }
}

}  // namespace
}  // namespace tp::gtk
