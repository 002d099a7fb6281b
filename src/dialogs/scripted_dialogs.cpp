/*
 * Answers each DialogRequest from a JSON script file and appends one JSON line per question to a
 * log. Under the mutex, ask rereads the whole script, takes the entry at consumed_ if its kind
 * fits, converts it with answer_from, and logs the question with its answer. Any delay the entry
 * asks for is slept after the lock is released, so other threads can still ask. consumed_ and
 * asked_ are shared by all callers and change only under the lock.
 */
#include "src/dialogs/scripted_dialogs.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

namespace tp::dialogs {

namespace {

using nlohmann::json;

// A missing file, a parse error or a top level that is not an array all read as an empty script.
// Every later question is then cancelled, though message boxes still answer OK.
json read_script(const std::filesystem::path& script) {
  std::ifstream in(script, std::ios::binary);
  if (!in) return json::array();
  std::stringstream text;
  text << in.rdbuf();
  json parsed = json::parse(text.str(), nullptr, /*allow_exceptions=*/false);
  return parsed.is_array() ? parsed : json::array();
}

// For boxes, a value that is not a boolean answers OK for a message box and Cancel for a confirm.
// For choosers only a string is a choice, so null, numbers and booleans cancel.
DialogAnswer answer_from(const json& value, DialogKind kind) {
  DialogAnswer answer;
  if (kind == DialogKind::Message || kind == DialogKind::Confirm) {
    answer.accepted = value.is_boolean() ? value.get<bool>() : kind == DialogKind::Message;
  } else if (value.is_string()) {
    answer.accepted = true;
    answer.path = value.get<std::string>();
  }
  return answer;
}

// Absent optional fields are written as null. Together with the seq and answer that ask adds,
// every line has the same keys except the optional "unexpected".
json question_json(const DialogRequest& request) {
  json filters = json::array();
  for (const FileFilter& f : request.filters)
    filters.push_back({{"name", f.name}, {"extension", f.extension}});
  const auto optional_text = [](const std::optional<std::string>& v) { return v ? json(*v) : json(nullptr); };
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return {{"timeMs", std::chrono::duration_cast<std::chrono::milliseconds>(now).count()},
          {"kind", kind_name(request.kind)},
          {"title", request.title},
          {"message", request.message},
          {"error", request.error},
          {"filters", std::move(filters)},
          {"startFolder", optional_text(request.start_folder)},
          {"defaultName", optional_text(request.default_name)},
          {"owner", optional_text(request.owner)}};
}

}  // namespace

ScriptedDialogs::ScriptedDialogs(std::filesystem::path script, std::filesystem::path log)
    : script_(std::move(script)), log_(std::move(log)) {}

DialogAnswer ScriptedDialogs::ask(const DialogRequest& request) {
  json line = question_json(request);
  // Starts from the answer for a null entry (OK for a message box, cancelled otherwise), which
  // stands when the script is used up or the entry does not fit.
  DialogAnswer answer = answer_from(nullptr, request.kind);
  long long delay_ms = 0;
  {
    const std::lock_guard lock(mutex_);
    line["seq"] = ++asked_;
    // Rereading on every question lets a test append entries while the program runs; consumed_
    // indexes into whatever the file holds at that moment.
    const json script = read_script(script_);
    if (consumed_ < script.size()) {
      const json& entry = script[consumed_];
      const bool keyed = entry.is_object() && entry.contains("kind");
      // An entry without a kind fits any question but a message box, so message boxes let plain
      // entries pass to the next question.
      const bool fits =
          keyed ? entry["kind"] == kind_name(request.kind) : request.kind != DialogKind::Message;
      if (fits) {
        ++consumed_;
        const json value = entry.is_object() ? entry.value("answer", json(nullptr)) : entry;
        answer = answer_from(value, request.kind);
        if (entry.is_object()) delay_ms = entry.value("delayMs", 0LL);
      } else if (request.kind != DialogKind::Message) {
        line["unexpected"] = true;
      }
    }
    line["answer"] = request.kind == DialogKind::Message || request.kind == DialogKind::Confirm
                         ? json(answer.accepted)
                         : (answer.path ? json(*answer.path) : json(nullptr));
    std::ofstream out(log_, std::ios::binary | std::ios::app);
    // The replace handler writes invalid UTF-8 in titles or paths as replacement characters
    // instead of throwing, so the log line is still written.
    out << line.dump(-1, ' ', false, json::error_handler_t::replace) << '\n';
  }
  // Sleeping outside the lock lets other threads ask while this dialog is held open.
  if (delay_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
  return answer;
}

// An unset or empty script variable means no scripted dialogs; an unset or empty log variable puts
// the log at the script path plus ".log".
std::unique_ptr<DialogService> scripted_dialogs_from_env() {
  const char* script = std::getenv("TESSAPLAN_DIALOG_SCRIPT");
  if (!script || !*script) return nullptr;
  const char* log = std::getenv("TESSAPLAN_DIALOG_LOG");
  std::filesystem::path log_path =
      (log && *log) ? std::filesystem::path(log) : std::filesystem::path(std::string(script) + ".log");
  return std::make_unique<ScriptedDialogs>(script, std::move(log_path));
}

}  // namespace tp::dialogs
