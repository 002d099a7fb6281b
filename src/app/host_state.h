#pragma once
// The application's state: one value of each kind for the whole run, owned here and reached by
// every command and handler through the state, never through a static of its own. Made before
// the window "main" opens; what needs the running application (the dialogs and the close
// protocol that asks through them) is added once it exists.

#include <memory>
#include <optional>
#include <stdexcept>

#include "src/app/close_protocol.h"
#include "src/autosave/autosave_reader.h"
#include "src/autosave/autosave_writer.h"
#include "src/dialogs/dialog_service.h"
#include "src/storage/file_system.h"
#include "src/storage/project_state.h"
#include "src/storage/save_session.h"

namespace tp {

struct HostState {
  CloseGuard close_guard;
  ProjectDir project_dir;
  // The save in progress, and the file system saves write through (in test builds one that
  // logs each step and can stop there).
  storage::ActiveSave save;
  std::unique_ptr<storage::FileSystem> save_files =
      storage::make_stepped_file_system(storage::StepKind::save);
  // The autosave being written, the one opened for reading, and the file system autosaves
  // write through.
  autosave::AutosaveWriter autosave_writer;
  autosave::AutosaveReader autosave_reader;
  std::unique_ptr<storage::FileSystem> autosave_files =
      storage::make_stepped_file_system(storage::StepKind::autosave);
  // The native dialogs of the running application, and the close protocol of window "main".
  std::unique_ptr<dialogs::DialogService> dialogs;
  std::optional<CloseProtocol> close_protocol;

  // The dialogs; an error for a command that needs them before the application runs.
  dialogs::DialogService& dialog_service() const {
    if (!dialogs) throw std::logic_error("the dialogs are not set up");
    return *dialogs;
  }
};

}  // namespace tp
