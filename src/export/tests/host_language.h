#pragma once
// Points the roaming data folder at a fresh folder and sets the host's message language,
// so that a test reads the texts of one language.

#include <string_view>

#include "config/app_context.h"
#include "src/i18n/ui_language.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace tp::exports::test {

class HostLanguage {
public:
  explicit HostLanguage(std::string_view lang) {
    app_.identifier = "com.mirel.tessaplan";
    i18n::set_ui_language(app_, lang);
  }
  ~HostLanguage() { i18n::set_ui_language(app_, "en"); }
  HostLanguage(const HostLanguage&) = delete;
  HostLanguage& operator=(const HostLanguage&) = delete;

private:
  tp::test::TempDir data_;
  tp::test::ScopedEnv data_env_{"XDG_DATA_HOME", data_.path().string()};
  AppContext app_;
};

}  // namespace tp::exports::test
