/*
 * Drives ScriptedDialogs with script files in a temporary folder and reads its log back one JSON
 * line at a time. The tests cover answering in order, message boxes passing plain entries by,
 * keyed entries waiting for their own kind, a script written after the first question, and
 * choosing the dialogs and log path from environment variables.
 */
#include "src/dialogs/scripted_dialogs.h"

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace tp::dialogs {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Each log line must be a whole JSON object; a line that does not parse throws and fails the test.
std::vector<json> log_lines(const fs::path& log) {
  std::vector<json> lines;
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
  return lines;
}

TEST(ScriptedDialogs, AnswersInOrderAndLogsEveryQuestion) {
  test::TempDir dir;
  std::ofstream(dir / "script.json")
      << R"([true, "/p/Film.tspl", null, {"kind": "folder", "answer": "/p/out"}])";
  ScriptedDialogs dialogs(dir / "script.json", dir / "dialogs.log");

  // The message box answers OK by default, so the script's first entry, true, is left for the
  // confirm below.
  EXPECT_TRUE(dialogs.ask(message_request("Saved.", false)).accepted);  // takes no entry
  EXPECT_TRUE(dialogs.ask(confirm_request("Close?")).accepted);
  const DialogAnswer save = dialogs.ask(pick_save_path_request("Film", i18n::Lang::En));
  EXPECT_TRUE(save.accepted);
  EXPECT_EQ(save.path, "/p/Film.tspl");
  // The null entry cancels the open chooser, so its log line shows a null answer.
  EXPECT_FALSE(dialogs.ask(pick_project_json_request(i18n::Lang::En)).accepted);
  // The keyed "folder" entry fits because pick_export_dir_request builds a PickFolder request.
  EXPECT_EQ(dialogs.ask(pick_export_dir_request("/p/Exports", i18n::Lang::En)).path, "/p/out");
  EXPECT_FALSE(dialogs.ask(confirm_request("Again?")).accepted);  // the script is used up

  const std::vector<json> lines = log_lines(dir / "dialogs.log");
  // There are six lines because the message box is logged even though it consumed no entry.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0]["kind"], "message");
  EXPECT_EQ(lines[0]["title"], "Tessaplan");
  EXPECT_EQ(lines[0]["owner"], "main");
  EXPECT_EQ(lines[1]["message"], "Close?");
  EXPECT_EQ(lines[1]["answer"], true);
  EXPECT_EQ(lines[2]["kind"], "save");
  EXPECT_EQ(lines[2]["title"], "Save project (a folder with this name will be created)");
  EXPECT_EQ(lines[2]["defaultName"], "Film");
  EXPECT_EQ(lines[2]["filters"], json::parse(R"([{"name": "Tessaplan Project", "extension": "tspl"}])"));
  EXPECT_EQ(lines[2]["answer"], "/p/Film.tspl");
  EXPECT_EQ(lines[3]["answer"], nullptr);
  EXPECT_EQ(lines[4]["startFolder"], "/p/Exports");
  EXPECT_EQ(lines[5]["answer"], false);
  // seq counts every question from 1, message boxes included.
  for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i]["seq"], i + 1);
}

// The folder chooser comes first but the only entry is keyed "confirm", so the chooser is
// cancelled and marked unexpected while the entry waits for the confirm.
TEST(ScriptedDialogs, AnEntryOfAnotherKindWaitsForItsQuestion) {
  test::TempDir dir;
  std::ofstream(dir / "script.json") << R"([{"kind": "confirm", "answer": true}])";
  ScriptedDialogs dialogs(dir / "script.json", dir / "dialogs.log");
  EXPECT_EQ(dialogs.ask(pick_folder_request("Where?")).path, std::nullopt);
  EXPECT_TRUE(dialogs.ask(confirm_request("Exit?")).accepted);
  const std::vector<json> lines = log_lines(dir / "dialogs.log");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["unexpected"], true);
  EXPECT_FALSE(lines[1].contains("unexpected"));
}

TEST(ScriptedDialogs, ReadsAnswersAddedWhileTheProgramRuns) {
  test::TempDir dir;
  ScriptedDialogs dialogs(dir / "script.json", dir / "dialogs.log");
  EXPECT_FALSE(dialogs.ask(confirm_request("First?")).accepted);  // no script yet
  // This works because ask reads the file on every call and consumed_ is still 0 after the first
  // question.
  std::ofstream(dir / "script.json") << "[true]";
  EXPECT_TRUE(dialogs.ask(confirm_request("Second?")).accepted);
}

TEST(ScriptedDialogs, AreChosenByTheEnvironmentAndLogBesideTheScript) {
  test::TempDir dir;
  {
    const test::ScopedEnv none("TESSAPLAN_DIALOG_SCRIPT", std::nullopt);
    EXPECT_EQ(scripted_dialogs_from_env(), nullptr);
  }
  std::ofstream(dir / "s.json") << "[false]";
  const test::ScopedEnv script("TESSAPLAN_DIALOG_SCRIPT", (dir / "s.json").string());
  // With the log variable unset, the log must appear at the script path followed by ".log".
  const test::ScopedEnv log("TESSAPLAN_DIALOG_LOG", std::nullopt);
  const auto dialogs = scripted_dialogs_from_env();
  ASSERT_NE(dialogs, nullptr);
  EXPECT_FALSE(dialogs->ask(confirm_request("Exit?")).accepted);
  EXPECT_EQ(log_lines(dir / "s.json.log").size(), 1u);
}

}  // namespace
}  // namespace tp::dialogs
