/*
 * Tests the command table and dispatch end to end with a recording app and recording responders.
 * The tests cover the table's contents, whole-name matching, which thread reads the body and
 * answers, limits on unreadable bodies, the set_dirty, close_ack and quit_app bodies, state owned
 * by the HostState passed in, and header checks of byte transfers. A local table of every
 * command's JSON keys drives key-by-key checks of argument order and of NUL in path arguments, and
 * a last test keeps that table in step with the command table.
 */
#include "src/app/program_commands.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "src/app/shell_bodies.h"
#include "src/commands/task_runtime.h"
#include "src/commands/tests/fakes.h"
#include "src/storage/save_session.h"
#include "tests/support/temp_dir.h"

namespace tp {
namespace {

using test::Answer;
using test::AnswerLog;

class Dispatch : public ::testing::Test {
protected:
  // Dispatches one call and drains the runtime, so that a second answer would show; the
  // call must have been answered exactly once.
  Answer run(Call call) { return run_in(state, std::move(call)); }
  // Replaces the call's responder with one over a fresh log, so the log given to the call helpers
  // is unused. The runtime's scope ends before the log is read, so an async answer is in by then.
  // If no answer came, an error Answer with "<no answer>" is returned, so checks fail instead of
  // indexing an empty vector.
  Answer run_in(HostState& in, Call call) {
    auto log = std::make_shared<AnswerLog>();
    call.responder = std::make_unique<test::RecordingResponder>(log);
    {
      TaskRuntime runtime;
      EXPECT_TRUE(dispatch_command(call, in, runtime)) << call.name;
    }
    std::vector<Answer> answers = log->answers();
    EXPECT_EQ(answers.size(), 1u) << call.name;
    return answers.empty() ? Answer{Answer::Kind::error, "<no answer>", {}, {}} : answers.front();
  }
  Answer run_json(const std::string& name, std::string_view text) {
    return run(test::json_call(name, text, &app, std::make_shared<AnswerLog>()));
  }
  Answer run_bytes(const std::string& name, Bytes bytes, Headers headers = {}) {
    return run(
        test::bytes_call(name, std::move(bytes), std::move(headers), &app, std::make_shared<AnswerLog>()));
  }

  test::RecordingApp app;
  HostState state;
};

// Returns a marker text for the wrong kind, so an equality check fails and shows which kind came
// back.
std::string error_of(const Answer& answer) {
  return answer.kind == Answer::Kind::error ? answer.text : "<not an error>";
}
std::string json_of(const Answer& answer) {
  return answer.kind == Answer::Kind::json ? answer.text : "<not JSON>";
}

// The clean-up sleeps 100 ms, longer than packing takes here; cleaned being true once the answer
// is in shows that package_project waited for the clean-up started on state.save.
TEST_F(Dispatch, APackageStartsOnceTheLastSavesCleanUpHasEnded) {
  test::TempDir dir;
  const std::filesystem::path project = dir.path() / "Film";
  std::filesystem::create_directories(project / "Pages");
  std::ofstream(project / "Film.tspl") << R"({"formatVersion": 4})";
  std::atomic<bool> cleaned = false;
  // A clean-up slower than packing this small project: the answer comes first unless it waits.
  storage::start_cleanup(state.save, [&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    cleaned = true;
  });
  const std::string args = R"({"file":")" + (project / "Film.tspl").string() + R"(","out":")" +
                           (dir.path() / "Film.zip").string() + R"("})";
  EXPECT_EQ(run_json("package_project", args).kind, Answer::Kind::json);
  EXPECT_TRUE(cleaned);
  storage::finish_cleanup(state.save);
}

// The set removes duplicate names, so 53 distinct names split into 23 sync and 30 async.
// find_command must return the address of the very entry iterated, not a copy.
TEST(CommandTable, HoldsTheCommandsOfBothKinds) {
  std::size_t sync = 0, async = 0;
  std::set<std::string_view> names;
  for (const CommandInfo& command : command_table()) {
    names.insert(command.name);
    (command.kind == CommandKind::sync ? sync : async) += 1;
    EXPECT_EQ(find_command(command.name), &command);
  }
  EXPECT_EQ(names.size(), 53u);
  EXPECT_EQ(sync, 23u);
  EXPECT_EQ(async, 30u);
  EXPECT_EQ(find_command("set_dirty")->kind, CommandKind::sync);
  EXPECT_EQ(find_command("save_put_bytes")->kind, CommandKind::async);
}

// Each name differs from a real one by case, a space, one byte more or less, the separator or a
// trailing NUL, or is absent from the table; "plugin:event|emit" is 17 bytes, within the length
// range. Dispatch must refuse each one, leave responder and payload with the caller and answer
// nothing. The final check shows that set_dirty never ran.
TEST_F(Dispatch, NamesMatchOnlyWhole) {
  for (std::string name : std::vector<std::string>{
           "Set_dirty", "set_dirty ", " set_dirty", "set_dirt", "set_dirtyy", "SET_DIRTY", "set-dirty", "",
           "quit_ap", "after_effects_versionss", "plugin:event|emit", std::string("set_dirty\0", 10)}) {
    auto log = std::make_shared<AnswerLog>();
    Call call = test::json_call(name, R"({"dirty":true})", &app, log);
    TaskRuntime runtime;
    EXPECT_FALSE(dispatch_command(call, state, runtime)) << name;
    EXPECT_NE(call.responder, nullptr) << "the call is left to the caller";
    EXPECT_EQ(std::get<nlohmann::json>(call.payload), nlohmann::json({{"dirty", true}}));
    EXPECT_TRUE(log->answers().empty());
  }
  EXPECT_FALSE(state.close_guard.dirty.load());
}

// Sync commands answer on the calling thread before dispatch_command returns, so the log can be
// read without waiting.
TEST_F(Dispatch, SyncAnswersOnTheCallingThreadBeforeReturning) {
  auto log = std::make_shared<AnswerLog>();
  Call call = test::json_call("hub_skipped", "{}", &app, log);
  TaskRuntime runtime;
  ASSERT_TRUE(dispatch_command(call, state, runtime));
  ASSERT_EQ(log->answers().size(), 1u);
  EXPECT_EQ(log->answers()[0].text, "false");
  EXPECT_EQ(log->answers()[0].thread, std::this_thread::get_id());
}

// "[]" is not an object, yet the error still comes from the task thread, not from dispatch itself.
TEST_F(Dispatch, AsyncAnswersFromItsTaskEvenForBadArguments) {
  auto log = std::make_shared<AnswerLog>();
  Call call = test::json_call("save_begin", "[]", &app, log);
  TaskRuntime runtime;
  ASSERT_TRUE(dispatch_command(call, state, runtime));
  ASSERT_TRUE(log->wait());
  const Answer answer = log->answers()[0];
  EXPECT_EQ(answer.text, "invalid args `dir` for command `save_begin`: missing required key dir");
  EXPECT_NE(answer.thread, std::this_thread::get_id());
}

// reader records the thread that read the body. The async write_files_to_dir reads it in its task,
// while path_exists reads it on the caller's thread; each answers from the thread that read.
TEST_F(Dispatch, AnAsyncCommandReadsItsBodyInItsTaskAndASyncOneOnTheCallingThread) {
  for (const char* name : {"write_files_to_dir", "path_exists"}) {
    auto log = std::make_shared<AnswerLog>();
    auto reader = std::make_shared<std::thread::id>();
    Call call = test::unread_json_call(name, R"({"dir":"/nonexistent","files":[],"path":"/nonexistent"})",
                                       &app, log, reader);
    {
      TaskRuntime runtime;
      ASSERT_TRUE(dispatch_command(call, state, runtime));
    }
    ASSERT_EQ(log->answers().size(), 1u) << name;
    EXPECT_EQ(*reader == std::this_thread::get_id(), std::string_view(name) == "path_exists") << name;
    EXPECT_EQ(log->answers()[0].thread, *reader) << name;
  }
}

// The cases are a body one past kSmallBodyLimit for a small command, 3 MB of unterminated JSON,
// 200 nested brackets against a depth of 128, and a duplicated key. Each error must start with the
// given text and stay under 400 characters, so a large body is never echoed back.
TEST_F(Dispatch, AnUnreadableBodyRejectsTheCallWithAShortText) {
  const struct {
    std::string name;
    std::string body;
    std::string error_start;
  } cases[] = {
      {"path_exists", "{\"path\":\"" + std::string(kSmallBodyLimit, 'a') + "\"}", "too large"},
      {"hub_skipped", "{\"a\":\"" + std::string(3'000'000, 'a'),
       "the arguments of hub_skipped are not valid JSON: "},
      {"hub_skipped", std::string(200, '['),
       "the arguments of hub_skipped are not valid JSON: nesting deeper than 128"},
      {"write_files_to_dir", R"({"dir":"/tmp","dir":"/","files":[]})", "invalid args `dir` for command "},
  };
  for (const auto& c : cases) {
    const std::string error =
        error_of(run(test::unread_json_call(c.name, c.body, &app, std::make_shared<AnswerLog>())));
    EXPECT_EQ(error.rfind(c.error_start, 0), 0u) << error.substr(0, 300);
    EXPECT_LT(error.size(), 400u);
  }
}

// hub_skipped reads no keys, so any JSON value, and even a byte body, gets its answer "false".
TEST_F(Dispatch, CommandsWithoutKeysTakeAnyPayload) {
  for (const char* payload : {"{}", "null", "[1,2]", R"({"x":1})", "\"text\""})
    EXPECT_EQ(json_of(run_json("hub_skipped", payload)), "false") << payload;
  EXPECT_EQ(json_of(run_bytes("hub_skipped", Bytes{0, 1})), "false");
}

// Each call stores its own value, and extra keys are ignored. After dirty is set to true again,
// the four refused calls (missing key, number, null, bytes) must all leave it true.
TEST_F(Dispatch, SetDirtyStoresTheLastReport) {
  EXPECT_EQ(json_of(run_json("set_dirty", R"({"dirty":true})")), "null");
  EXPECT_TRUE(state.close_guard.dirty.load());
  EXPECT_EQ(json_of(run_json("set_dirty", R"({"dirty":true})")), "null");
  EXPECT_EQ(json_of(run_json("set_dirty", R"({"dirty":false,"extra":[1]})")), "null");
  EXPECT_FALSE(state.close_guard.dirty.load());

  state.close_guard.dirty = true;
  EXPECT_EQ(error_of(run_json("set_dirty", "{}")),
            "invalid args `dirty` for command `set_dirty`: missing required key dirty");
  EXPECT_NE(error_of(run_json("set_dirty", R"({"dirty":1})")).find("invalid type"), std::string::npos);
  EXPECT_NE(error_of(run_json("set_dirty", "null")).find("missing required key dirty"), std::string::npos);
  EXPECT_NE(error_of(run_bytes("set_dirty", Bytes{1})).find("byte body"), std::string::npos);
  EXPECT_TRUE(state.close_guard.dirty.load()) << "a refused call changes nothing";
}

// Only integers in 0 to 2^64−1 are accepted: 3.5, 3.0, 1e3, −1, a string and 18446744073709551616
// (2^64) are refused, and the largest value is taken. Acks 5 then 3 leave 5, and id 0 leaves the
// start value 0.
TEST_F(Dispatch, CloseAckOnlyRaisesTheAcknowledgedId) {
  EXPECT_EQ(json_of(run_json("close_ack", R"({"id":0})")), "null");
  EXPECT_EQ(state.close_guard.acked.load(), 0u);
  run_json("close_ack", R"({"id":5})");
  run_json("close_ack", R"({"id":3})");
  EXPECT_EQ(state.close_guard.acked.load(), 5u);
  for (const char* bad : {R"({"id":3.5})", R"({"id":3.0})", R"({"id":1e3})", R"({"id":-1})", R"({"id":"9"})",
                          R"({"id":18446744073709551616})", "{}"})
    EXPECT_EQ(error_of(run_json("close_ack", bad)).rfind("invalid args `id` for command `close_ack`: ", 0),
              0u)
        << bad;
  EXPECT_EQ(state.close_guard.acked.load(), 5u);
  run_json("close_ack", R"({"id":18446744073709551615})");
  EXPECT_EQ(state.close_guard.acked.load(), std::numeric_limits<std::uint64_t>::max());
}

// Eight threads send ids 8·id + t for id 1 to 2000, so the highest is 2000·8 + 7 = 16007. It must
// survive the concurrent arrival of lower ids.
TEST_F(Dispatch, CloseAckFromManyThreadsKeepsTheMaximum) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([this, t] {
      for (std::uint64_t id = 1; id <= 2000; ++id)
        bodies::close_ack(state.close_guard, id * 8 + static_cast<std::uint64_t>(t));
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(state.close_guard.acked.load(), 2000u * 8 + 7);
}

TEST_F(Dispatch, QuitAppAsksForExitCodeZeroAndAnswersNull) {
  EXPECT_EQ(json_of(run_json("quit_app", "{}")), "null");
  EXPECT_EQ(app.exits(), std::vector<int>{0});
}

// Answers every question with OK and notes its message.
class AgreeingDialogs : public dialogs::DialogService {
public:
  dialogs::DialogAnswer ask(const dialogs::DialogRequest& request) override {
    messages.push_back(request.message);
    return {true, std::nullopt};
  }
  std::vector<std::string> messages;
};

// A save begun in state is invisible to another HostState, whose refusal names the folder. In
// state itself the put succeeds, and the answer starts with the x-rel path decoded from %2F to a
// slash. Dialog commands fail with a fixed text until state.dialogs is set, then reach that
// service.
TEST_F(Dispatch, TheSessionsAndDialogsAreTheApplicationStatesOwn) {
  test::TempDir dir;
  const std::string folder = dir.path().string();
  const std::string begin = R"({"dir":")" + folder + R"(","manifestName":"Film.tspl","cleanDirs":[]})";
  ASSERT_EQ(json_of(run_json("save_begin", begin)), "null");
  const Headers target = test::headers({{"x-dir", folder}, {"x-rel", "Refs%2Fa.png"}});

  // Another state has no save begun, whatever this one has.
  HostState other;
  const Answer elsewhere = run_in(
      other, test::bytes_call("save_put_bytes", Bytes{1}, target, &app, std::make_shared<AnswerLog>()));
  EXPECT_NE(error_of(elsewhere).find(folder), std::string::npos) << error_of(elsewhere);
  EXPECT_EQ(json_of(run_bytes("save_put_bytes", Bytes{1}, target)).substr(0, 7), "\"Refs/a");

  // Dialog commands ask the state's dialogs; before it has any they fail, never block.
  EXPECT_EQ(error_of(run_json("confirm_dialog", R"({"message":"Replace?"})")),
            "command confirm_dialog failed: the dialogs are not set up");
  auto dialogs = std::make_unique<AgreeingDialogs>();
  AgreeingDialogs& asked = *dialogs;
  state.dialogs = std::move(dialogs);
  EXPECT_EQ(json_of(run_json("confirm_dialog", R"({"message":"Replace?"})")), "true");
  EXPECT_EQ(asked.messages, std::vector<std::string>{"Replace?"});
}

// save_put_bytes and import_asset read x-dir before x-rel. Bad percent escapes ("%zz") and an
// encoded NUL ("%00") are refused. The headers are checked before the body's kind, so a JSON body
// with valid headers fails only with "expected raw bytes". "X-PATH" is found, so header names
// match regardless of case.
TEST_F(Dispatch, ByteTransfersReadHeadersThenCheckTheBody) {
  EXPECT_EQ(error_of(run_json("save_put_bytes", "{}")), "missing header: x-dir");
  EXPECT_EQ(error_of(run_json("import_asset", "{}")), "missing header: x-dir");
  EXPECT_EQ(error_of(run_bytes("save_put_bytes", Bytes{1}, test::headers({{"x-dir", "%2Fp"}}))),
            "missing header: x-rel");
  EXPECT_EQ(error_of(run_bytes("import_asset", Bytes{1},
                               test::headers({{"x-rel", "Audio%2Fa.wav"}, {"x-dir", "%zz"}}))),
            "bad header: x-dir");
  EXPECT_EQ(
      error_of(run_bytes("save_put_bytes", Bytes{1}, test::headers({{"x-dir", "%2Fp"}, {"x-rel", "a%00"}}))),
      "bad header: x-rel");

  EXPECT_EQ(error_of(run_bytes("autosave_put_bytes", Bytes{1})), "missing header: x-rel");
  Call with_json = test::json_call("autosave_put_bytes", "{}", &app, std::make_shared<AnswerLog>());
  with_json.headers = test::headers({{"x-rel", "pages%2Fp1%2Fl1.png"}});
  EXPECT_EQ(error_of(run(std::move(with_json))), "expected raw bytes");

  EXPECT_EQ(error_of(run_json("write_binary_bytes", "{}")), "missing header: x-path");
  Call capital = test::json_call("write_binary_bytes", "{}", &app, std::make_shared<AnswerLog>());
  capital.headers = test::headers({{"X-PATH", "%2Ftmp%2Fcut.png"}});
  EXPECT_EQ(error_of(run(std::move(capital))), "expected raw bytes");
}

// Every command with JSON keys, the keys in reading order, each with a valid value and
// whether it names a file-system path.
struct Key {
  // JSON text of a value that the key accepts.
  const char* name;
  const char* valid;
  // Whether the key names a file-system path, and so must refuse NUL.
  bool path;
};
struct CommandKeys {
  const char* command;
  std::vector<Key> keys;
};

// Built on first use and shared by the tests below.
const std::vector<CommandKeys>& commands_with_keys() {
  static const std::vector<CommandKeys> table = {
      {"set_dirty", {{"dirty", "true", false}}},
      {"close_ack", {{"id", "1", false}}},
      {"write_export_log", {{"fileName", R"("export_1.log")", true}, {"text", R"("t")", false}}},
      {"reveal_path", {{"path", R"("/p")", true}}},
      {"set_project_dir", {{"dir", R"("/p")", true}}},
      {"path_exists", {{"path", R"("/p")", true}}},
      {"file_modified_ms", {{"path", R"("/p")", true}}},
      {"load_project_v3", {{"jsonPath", R"("/p/project.json")", true}}},
      {"newest_autosave", {{"dir", R"("/p")", true}, {"base", R"("b")", true}}},
      {"next_autosave_path", {{"dir", R"("/p")", true}, {"base", R"("b")", true}, {"keep", "3", false}}},
      {"clear_autosaves", {{"dir", R"("/p")", true}, {"base", R"("b")", true}}},
      {"prune_dir", {{"dir", R"("/p")", true}, {"sub", R"("audio")", true}, {"keep", R"(["a.wav"])", true}}},
      {"set_ui_language", {{"lang", R"("en")", false}}},
      {"append_error_log", {{"text", R"("t")", false}}},
      {"autosave_begin",
       {{"dir", R"("/p")", true},
        {"base", R"("b")", true},
        {"keep", "3", false},
        {"head", R"("{}")", false}}},
      {"autosave_end", {{"manifest", R"("{}")", false}}},
      {"autosave_open", {{"path", R"("/p/a.bak")", true}}},
      {"autosave_put_ref", {{"dir", R"("/p")", true}, {"relPath", R"("refs/a.png")", true}}},
      {"autosave_read_file", {{"path", R"("/p/a.bak")", true}, {"relPath", R"("refs/a.png")", true}}},
      {"confirm_dialog", {{"message", R"("m")", false}}},
      {"launch_after_effects", {{"script", R"("/p/Tessaplan_Run.jsx")", true}, {"year", "2025", false}}},
      {"message_dialog", {{"message", R"("m")", false}, {"error", "false", false}}},
      {"package_project", {{"file", R"("/p/a.tspl")", true}, {"out", R"("/p.zip")", true}}},
      {"pick_export_file",
       {{"defaultName", R"("a.pdf")", true}, {"filterName", R"("PDF")", false}, {"ext", R"("pdf")", true}}},
      {"pick_folder", {{"title", R"("t")", false}}},
      {"pick_package_path", {{"projectFile", R"("/p/a.tspl")", true}, {"defaultName", R"("a.zip")", true}}},
      {"pick_save_path", {{"defaultName", R"("a")", true}}},
      {"read_project_file", {{"dir", R"("/p")", true}, {"relPath", R"("refs/a.png")", true}}},
      {"read_system_font", {{"name", R"("malgun.ttf")", true}}},
      {"save_begin",
       {{"dir", R"("/p")", true},
        {"manifestName", R"("a.tspl")", true},
        {"cleanDirs", R"(["pages"])", true}}},
      {"save_commit",
       {{"dir", R"("/p")", true},
        {"manifestName", R"("a.tspl")", true},
        {"projectJson", R"("{}")", false},
        {"keep", R"(["pages/a.png"])", true},
        {"protect", R"(["refs/b.png"])", true},
        {"cleanDirs", R"(["pages"])", true}}},
      {"write_files_to_dir", {{"dir", R"("/p")", true}, {"files", R"([["a.png","QQ=="]])", true}}},
  };
  return table;
}

// The JSON text of an argument object: the keys before `index` valid, key `index` given
// `value`, the keys after it an object, which no command accepts.
std::string arguments(const CommandKeys& command, std::size_t index, const std::string& value) {
  // next_autosave_path with index 1 and value "{}" gives {"dir":"/p","base":{},"keep":{}}, so only
  // key 1 and the keys after it are bad.
  std::string text = "{";
  for (std::size_t i = 0; i < command.keys.size(); ++i) {
    if (i > 0) text += ",";
    text += "\"" + std::string(command.keys[i].name) + "\":";
    text += i < index ? command.keys[i].valid : i == index ? value : "{}";
  }
  return text + "}";
}

// Key i and every later key get an object, which no key accepts. The error must name key i, so the
// keys before it were read, accepted, and read in order, and reading stopped at the first bad key.
TEST_F(Dispatch, KeysAreReadInOrderAndTheFirstBadOneRejects) {
  for (const CommandKeys& command : commands_with_keys())
    for (std::size_t i = 0; i < command.keys.size(); ++i) {
      const std::string error = error_of(run_json(command.command, arguments(command, i, "{}")));
      const std::string head =
          "invalid args `" + std::string(command.keys[i].name) + "` for command `" + command.command + "`: ";
      EXPECT_EQ(error.rfind(head, 0), 0u) << command.command << ": " << error;
    }
}

TEST_F(Dispatch, PathArgumentsRefuseNul) {
  for (const CommandKeys& command : commands_with_keys())
    for (std::size_t i = 0; i < command.keys.size(); ++i) {
      const Key& key = command.keys[i];
      if (!key.path) continue;
      std::string value = key.valid;
      const std::size_t quote = value.find('"');
      value.insert(quote + 1, "\\u0000");  // inside the first string of the value
      const std::string error = error_of(run_json(command.command, arguments(command, i, value)));
      EXPECT_EQ(
          error.rfind("invalid args `" + std::string(key.name) + "` for command `" + command.command + "`: ",
                      0),
          0u)
          << error;
      EXPECT_NE(error.find("NUL"), std::string::npos) << error;
    }
}

TEST(CommandTable, KeyTableOfTheTestsCoversEveryCommandWithKeys) {
  // The 21 commands that read no JSON keys. With the 32 entries of commands_with_keys they must
  // make up exactly the 53 names of the table.
  const std::set<std::string_view> without_keys = {"quit_app",
                                                   "hub_skipped",
                                                   "startup_file",
                                                   "reveal_error_log",
                                                   "default_projects_dir",
                                                   "untitled_autosave_dir",
                                                   "autosave_close",
                                                   "after_effects_versions",
                                                   "ae_script_status",
                                                   "installer_language",
                                                   "autosave_abort",
                                                   "check_update",
                                                   "install_ae_scripts",
                                                   "install_update",
                                                   "pick_export_dir",
                                                   "pick_project_json",
                                                   "refresh_ae_scripts",
                                                   "save_put_bytes",
                                                   "import_asset",
                                                   "autosave_put_bytes",
                                                   "write_binary_bytes"};
  std::set<std::string_view> covered = without_keys;
  // insert's second being false flags a command listed twice, or listed both here and in the key
  // table.
  for (const CommandKeys& command : commands_with_keys()) EXPECT_TRUE(covered.insert(command.command).second);
  std::set<std::string_view> all;
  for (const CommandInfo& command : command_table()) all.insert(command.name);
  EXPECT_EQ(covered, all);
}

}  // namespace
}  // namespace tp
