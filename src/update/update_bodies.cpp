// The command bodies of the update check and installation.

#include "src/platform/app.h"
#include "src/update/update_bodies.h"
#include "src/update/updater.h"

namespace tp::bodies {

Outcome<std::optional<UpdateInfo>> check_update(App& app) {
  return update::check_update(update::settings_for(app.context()));
}

Outcome<std::string> install_update(App& app) {
  const Status installed = update::install_update(
      update::settings_for(app.context()), [&app] { app.post_to_main([&app] { app.request_restart(); }); });
  if (!installed.ok()) return Error{installed.error()};
  return std::string();
}

}  // namespace tp::bodies
