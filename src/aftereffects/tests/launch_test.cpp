// Launching After Effects against a fake After Effects in virtual time: the clock moves only
// when the launcher sleeps, so minutes of waiting take no time and no test depends on speed.

#include "src/aftereffects/launch.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "src/aftereffects/process_list.h"
#include "src/aftereffects/tests/ae_tree.h"
#include "src/i18n/messages.h"

namespace tp::ae {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::add_install;
using test::AeRoots;

// After Effects as the program sees it: a process that shows a project window some time after
// its start, and runs the scripts it is handed with "-r" once it answers scripts.
class FakeAfterEffects : public AeSystem {
public:
  // One call to start that the fake accepted: the virtual time it came at, the program and its
  // arguments.
  struct Start {
    std::chrono::milliseconds at;
    fs::path exe;
    std::vector<std::string> args;
  };

  // Whether the fake process is up; tests set it to model an After Effects that already runs.
  bool running = false;
  std::optional<std::chrono::milliseconds> window_after;   // none: stuck at a sign-in window
  std::optional<std::chrono::milliseconds> scripts_after;  // none: never runs a script
  // When set, every start fails with this code and is not recorded in `starts`.
  std::error_code start_error;
  // Returned as the system's temporary folder, where the launcher writes its ping script and the
  // pong file.
  fs::path temp;
  // Every accepted start in call order, which the tests read for count, timing and arguments.
  std::vector<Start> starts;
  // Every script the fake actually ran, in run order.
  std::vector<fs::path> ran;

  // The window shows once the process runs and `window_after` has passed since its start: started
  // at 0 with 12 s, it shows from 12 s on; with no `window_after` it never shows.
  bool has_open_project() override { return running && window_after && clock_ >= started_ + *window_after; }

  // A start with no arguments launches the process unless it already runs; "-r <script>" queues
  // the script to run at the later of now and start plus `scripts_after`, and only when the
  // process runs and answers scripts, so other calls are recorded but nothing runs.
  std::error_code start(const fs::path& exe, const std::vector<std::string>& args) override {
    if (start_error) return start_error;
    starts.push_back({clock_, exe, args});
    if (args.empty() && !running) running = true, started_ = clock_;
    if (args.size() == 2 && args[0] == "-r" && running && scripts_after)
      pending_.push_back({std::max(clock_, started_ + *scripts_after), args[1]});
    return {};
  }

  // Virtual milliseconds since the clock's epoch; nothing here reads real time.
  std::chrono::steady_clock::time_point now() override {
    return std::chrono::steady_clock::time_point(clock_);
  }

  // Sleeping is the only thing that moves the clock; afterwards each queued script whose time has
  // come runs and leaves the queue, and later ones wait for a further sleep.
  void sleep_for(std::chrono::milliseconds duration) override {
    clock_ += duration;
    for (auto it = pending_.begin(); it != pending_.end();) {
      if (it->first > clock_) {
        ++it;
        continue;
      }
      run_script(it->second);
      // erase answers the next element, so the loop does not advance past it.
      it = pending_.erase(it);
    }
  }

  fs::path temp_dir() override { return temp; }

  std::chrono::milliseconds clock() const { return clock_; }
  // Counts "-r" starts whose script ends in "ping.jsx", which tells pings apart from the launcher
  // hand-over.
  std::size_t pings() const {
    return std::count_if(starts.begin(), starts.end(), [](const Start& s) {
      return s.args.size() == 2 && s.args[1].ends_with("ping.jsx");
    });
  }

  // Runs what the ping script asks: a new File at the quoted path, opened for writing,
  // gets "ok". The path is read back from the script as written, quoting included.
  void run_script(const fs::path& script) {
    ran.push_back(script);
    const std::string text = test::read_file(script);
    const std::size_t open = text.find("new File(");
    if (open == std::string::npos) return;
    // 9 is the length of "new File(", so `from` is the first byte of the quoted path.
    const std::size_t from = open + 9;
    // The literal ends where ping_script writes ");if(", so the cut text is one JSON string
    // literal and parsing it undoes the quoting.
    const std::size_t to = text.find(");if(", from);
    const std::string path = nlohmann::json::parse(text.substr(from, to - from)).get<std::string>();
    // Writing "ok" at the pong path is the answer the launcher waits for.
    std::ofstream(path) << "ok";
  }

private:
  std::chrono::milliseconds clock_{0};
  std::chrono::milliseconds started_{0};
  // Queued scripts as (due time, script path) pairs, run by sleep_for.
  std::vector<std::pair<std::chrono::milliseconds, fs::path>> pending_;
};

// Each test gets two installations under ProgramW6432 with 2025 the newest, an existing launcher
// at Proj/AfterEffects/Tessaplan_Run.jsx, and an empty tmp folder as the fake's temporary folder.
class LaunchTest : public ::testing::Test {
protected:
  void SetUp() override {
    exe2025 = add_install(roots.w6432(), "Adobe After Effects 2025");
    exe2024 = add_install(roots.w6432(), "Adobe After Effects 2024");
    fs::create_directories(roots.dir() / "Proj/AfterEffects");
    run_script = (roots.dir() / "Proj/AfterEffects/Tessaplan_Run.jsx").string();
    std::ofstream(run_script) << "// launcher\n";
    fs::create_directories(roots.dir() / "tmp");
    ae.temp = roots.dir() / "tmp";
  }

  // The launcher must remove its ping script and pong file, so an empty tmp folder shows it
  // cleaned up.
  bool temp_is_empty() const { return fs::is_empty(roots.dir() / "tmp"); }

  AeRoots roots;
  fs::path exe2025, exe2024;
  std::string run_script;
  FakeAfterEffects ae;
};

// Each path is refused with the same message naming it: the right name in other letter case,
// another script name, a folder bearing the launcher's name, and a file that does not exist; After
// Effects is never started.
TEST_F(LaunchTest, RefusesAnyScriptButAnExistingLauncher) {
  fs::create_directories(roots.dir() / "dir/Tessaplan_Run.jsx");
  std::ofstream(roots.dir() / "Proj/AfterEffects/tessaplan_run.jsx") << "";
  std::ofstream(roots.dir() / "Proj/AfterEffects/Tessaplan_CutSync.jsx") << "";
  for (const fs::path& script :
       {roots.dir() / "Proj/AfterEffects/tessaplan_run.jsx",
        roots.dir() / "Proj/AfterEffects/Tessaplan_CutSync.jsx", roots.dir() / "dir/Tessaplan_Run.jsx",
        roots.dir() / "gone/Tessaplan_Run.jsx"}) {
    const auto answer = launch_after_effects(script.string(), std::nullopt, ae);
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error(), i18n::text("ae.run_script_not_found", {script.string()}));
  }
  EXPECT_TRUE(ae.starts.empty());
}

// An exact year picks that installation, a year with none (2023) and no year both pick the newest,
// 2025, and 0 picks the beta installation added under ProgramFiles; every case uses a fresh fake
// that already runs and answers at once.
TEST_F(LaunchTest, ChoosesTheInstallationOfTheYearElseTheNewest) {
  add_install(roots.files(), "Adobe After Effects (Beta)");
  const std::pair<std::optional<std::uint32_t>, fs::path> cases[] = {
      {2024, exe2024},
      {2023, exe2025},
      {std::nullopt, exe2025},
      {0, roots.files() / "Adobe/Adobe After Effects (Beta)/Support Files/AfterFX.exe"},
  };
  for (const auto& [year, exe] : cases) {
    FakeAfterEffects fake;
    fake.temp = ae.temp;
    fake.running = true;
    fake.window_after = 0ms;
    fake.scripts_after = 0ms;
    const auto answer = launch_after_effects(run_script, year, fake);
    ASSERT_TRUE(answer.ok()) << answer.error();
    EXPECT_EQ(answer.value(), exe.string());
    EXPECT_EQ(fake.starts.back().exe, exe);
    EXPECT_EQ(fake.starts.back().args, (std::vector<std::string>{"-r", run_script}));
  }
}

// A running After Effects is pinged at 0 s with no start and no settling wait; the ping runs at 2
// s and the launcher is handed over at that same moment.
TEST_F(LaunchTest, PingsARunningAfterEffectsAtOnceAndHandsOverTheLauncher) {
  ae.running = true;
  ae.window_after = 0ms;
  ae.scripts_after = 2s;
  const auto answer = launch_after_effects(run_script, std::nullopt, ae);
  ASSERT_TRUE(answer.ok()) << answer.error();
  ASSERT_EQ(ae.starts.size(), 2u);
  EXPECT_EQ(ae.starts[0].at, 0ms);  // no start, no five-second wait: the ping comes first
  EXPECT_EQ(ae.pings(), 1u);
  EXPECT_EQ(ae.starts[1].args, (std::vector<std::string>{"-r", run_script}));
  EXPECT_EQ(ae.starts[1].at, 2s);
  EXPECT_TRUE(temp_is_empty());
}

// Started at 0 s, the window appears at 12 s, seen on the one-second poll, and the ping follows 5
// s later at 17 s; scripts run from 20 s, within that ping's 4 s, so a single ping suffices before
// the launcher.
TEST_F(LaunchTest, StartsAfterEffectsAndPingsFiveSecondsAfterItsWindowShows) {
  ae.window_after = 12s;
  ae.scripts_after = 20s;
  const auto answer = launch_after_effects(run_script, std::nullopt, ae);
  ASSERT_TRUE(answer.ok()) << answer.error();
  ASSERT_GE(ae.starts.size(), 3u);
  EXPECT_TRUE(ae.starts[0].args.empty());
  EXPECT_EQ(ae.starts[1].at, 17s);  // window at 12 s on a one-second poll, then 5 s
  EXPECT_EQ(ae.pings(), 1u);        // the ping at 17 s is answered at 20 s, inside its 4 s
  EXPECT_EQ(ae.starts.back().args[1], run_script);
  EXPECT_TRUE(temp_is_empty());
}

// With no window ever, the launcher gives up after 180 s of one-second polls (the clock ends above
// 180 s and at most 182 s), starts nothing more, and leaves the process running.
TEST_F(LaunchTest, TimesOutBehindASignInWindowAndLeavesAfterEffectsRunning) {
  const auto answer = launch_after_effects(run_script, std::nullopt, ae);
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error(), i18n::text("ae.start_timeout"));
  EXPECT_GT(ae.clock(), 180s);
  EXPECT_LE(ae.clock(), 182s);
  EXPECT_EQ(ae.starts.size(), 1u);
  EXPECT_TRUE(ae.running);
}

// With scripts never run, a ping goes out every 4 s from 0 s to 88 s, 23 in all, and once 90 s
// have passed the launcher is handed over anyway.
TEST_F(LaunchTest, HandsOverTheLauncherAfterNinetySecondsOfUnansweredPings) {
  ae.running = true;
  ae.window_after = 0ms;
  const auto answer = launch_after_effects(run_script, std::nullopt, ae);
  ASSERT_TRUE(answer.ok()) << answer.error();
  EXPECT_EQ(ae.pings(), 23u);  // one every 4 s from 0 s to 88 s
  // Every start but the last is a ping, the i-th at 4 s times i.
  for (std::size_t i = 0; i + 1 < ae.starts.size(); ++i) EXPECT_EQ(ae.starts[i].at, 4s * i);
  EXPECT_EQ(ae.starts.back().args[1], run_script);
  EXPECT_TRUE(temp_is_empty());
}

TEST_F(LaunchTest, ReportsAStartThatFails) {
  ae.start_error = std::make_error_code(std::errc::permission_denied);
  const auto answer = launch_after_effects(run_script, std::nullopt, ae);
  ASSERT_FALSE(answer.ok());
  // The system's text for the failed start is placed into the translated message.
  EXPECT_EQ(answer.error(), i18n::text("ae.cannot_start", {ae.start_error.message()}));
}

// Only the ProgramW6432 root was populated and the ProgramFiles one was never made, so removing it
// leaves no installation.
TEST_F(LaunchTest, AnswersTheHintWithoutInstallations) {
  fs::remove_all(roots.w6432());
  const auto answer = launch_after_effects(run_script, std::nullopt, ae);
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error(), i18n::text("ae.not_found_hint"));
}

TEST_F(LaunchTest, AnswersTheSystemTextWhenThePingFolderCannotBeMade) {
  ae.running = true;
  ae.window_after = 0ms;
  ae.temp = roots.dir() / "no-such-folder";
  const auto answer = launch_after_effects(run_script, std::nullopt, ae);
  ASSERT_FALSE(answer.ok());
  // A ping folder that cannot be used gives the system's own error text, not a translated message.
  EXPECT_EQ(answer.error(), std::make_error_code(std::errc::no_such_file_or_directory).message());
}

// Ends each argument with a NUL byte, as a Linux /proc/<pid>/cmdline stores them.
std::string command_line(std::initializer_list<std::string_view> args) {
  std::string line;
  for (std::string_view arg : args) (line += arg) += '\0';
  return line;
}

TEST(ProcessTable, FindsAfterEffectsByItsProgramFileOrTheScriptAnInterpreterRuns) {
  const std::pair<std::string, bool> cases[] = {
      {command_line(
           {"C:\\Program Files\\Adobe\\Adobe After Effects 2025\\Support Files\\AfterFX.exe", "-r", "x"}),
       true},
      {command_line({"/bin/sh", "/pf/Adobe/Adobe After Effects 2025/Support Files/AfterFX.exe"}), true},
      {command_line({"/usr/bin/vim", "notes", "AfterFX.exe"}), false},
      {command_line({"/opt/AfterFX.exe.bak"}), false},
      {"", false},
  };
  for (const auto& [cmdline, shown] : cases) {
    tp::test::TempDir proc;
    fs::create_directories(proc / "1234");
    fs::create_directories(proc / "self");
    // Binary mode keeps the NUL separators byte for byte.
    std::ofstream(proc / "1234/cmdline", std::ios::binary) << cmdline;
    EXPECT_EQ(process_table_shows_after_effects(proc.path()), shown) << cmdline;
  }
}

}  // namespace
}  // namespace tp::ae
