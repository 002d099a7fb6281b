#pragma once
// Test builds: dialogs answered from a script file instead of the screen, each question
// appended to a log, so that end-to-end tests can drive and check every dialog.
//
// The script (TESSAPLAN_DIALOG_SCRIPT) is a JSON array read anew at every question, so a test
// may append answers while the program runs. Question boxes and choosers take the entries in
// order; message boxes take one only when it says "kind": "message". An entry is true or false
// (a question box), a text (the chosen path), null (cancelled), or an object {"kind": "confirm"
// | "folder" | "save" | "open" | "message", "answer": one of those, "delayMs": time the dialog
// stays open}. An entry of another kind than the question is left for a later question and
// the question is cancelled; so is every question once the script is used up.
//
// The log (TESSAPLAN_DIALOG_LOG, else the script's path followed by ".log") gets one JSON
// object a line: seq, timeMs (Unix milliseconds), kind, title, message, error, filters,
// startFolder, defaultName, owner, answer and, for an entry left unused, "unexpected": true.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>

#include "src/dialogs/dialog_service.h"

namespace tp::dialogs {

class ScriptedDialogs : public DialogService {
public:
  ScriptedDialogs(std::filesystem::path script, std::filesystem::path log);
  DialogAnswer ask(const DialogRequest& request) override;

private:
  std::filesystem::path script_;
  std::filesystem::path log_;
  std::mutex mutex_;
  std::size_t consumed_ = 0;
  std::size_t asked_ = 0;
};

// The scripted dialogs when TESSAPLAN_DIALOG_SCRIPT is set, else null.
std::unique_ptr<DialogService> scripted_dialogs_from_env();

}  // namespace tp::dialogs
