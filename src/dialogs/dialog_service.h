#pragma once
// The one way the host shows a native dialog: the platform's dialogs, or in test builds a
// script that answers and logs every question.

#include <optional>
#include <string>

#include "src/dialogs/dialog_request.h"

namespace tp::dialogs {

struct DialogAnswer {
  bool accepted = false;            // OK in a question box; a choice in a chooser
  std::optional<std::string> path;  // the chosen path's bytes as the system gives them
};

class DialogService {
public:
  virtual ~DialogService() = default;
  // Shows the dialog and blocks the calling thread until it is closed. Callers are worker
  // threads and the close watchdog; the dialog itself appears on the main thread.
  virtual DialogAnswer ask(const DialogRequest& request) = 0;
};

}  // namespace tp::dialogs
