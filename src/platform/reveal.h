#pragma once
// Showing a file or folder to the user in the desktop's file manager.

#include <filesystem>

#include "src/core/outcome.h"

namespace tp::platform {

class Revealer {
public:
  virtual ~Revealer() = default;
  // Shows `absolute` (an absolute path that exists): a file selected in its folder, a
  // folder opened. Never opens a file itself and never waits for the file manager; the
  // error is the system's text when nothing could be asked to show it.
  virtual Status reveal(const std::filesystem::path& absolute, bool is_folder) = 0;
};

// The desktop's file manager.
Revealer& file_manager();

}  // namespace tp::platform
