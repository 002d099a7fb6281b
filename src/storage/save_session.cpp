#include "src/storage/save_session.h"

#include "src/i18n/messages.h"

namespace tp::storage {

ActiveSave& active_save() {
  static ActiveSave save;
  return save;
}

void open_save(ActiveSave& save, std::string dir) {
  const std::lock_guard lock(save.mutex);
  save.dir = std::move(dir);
}

void close_save(ActiveSave& save) {
  const std::lock_guard lock(save.mutex);
  save.dir.reset();
}

Status ensure_save_started(ActiveSave& save, std::string_view dir) {
  bool started = false;
  {
    const std::lock_guard lock(save.mutex);
    started = save.dir && *save.dir == dir;
  }
  if (!started) return Error{i18n::text("save.not_started", {dir})};
  return ok_status();
}

}  // namespace tp::storage
