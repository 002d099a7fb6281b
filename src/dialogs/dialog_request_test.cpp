/*
 * Tests the request builders by comparing their output with hand-built requests in each of the
 * three languages listed in kLanguages. The dialog commands are driven through RecordingDialogs,
 * which returns one fixed answer and keeps every request. The local chooser helper leaves message,
 * error and owner at their defaults, so each equality check also proves that choosers carry no
 * owner. Temporary folders show that the export choosers create the project's Exports folder only
 * when the project folder exists, and that a path that is not UTF-8 is refused.
 */
#include "src/dialogs/dialog_commands.h"
#include "src/dialogs/dialog_request.h"

#include <vector>

#include <gtest/gtest.h>

#include "src/storage/project_state.h"
#include "tests/support/temp_dir.h"

namespace tp::dialogs {
namespace {

namespace fs = std::filesystem;
using i18n::Lang;

// The defaults are no filters, no default name and no start folder, matching what the builders
// leave unset, so a single call spells out a whole expected request.
DialogRequest chooser(DialogKind kind, std::string title, std::vector<FileFilter> filters = {},
                      std::optional<std::string> default_name = std::nullopt,
                      std::optional<std::string> start = std::nullopt) {
  DialogRequest r;
  r.kind = kind;
  r.title = std::move(title);
  r.filters = std::move(filters);
  r.default_name = std::move(default_name);
  r.start_folder = std::move(start);
  return r;
}

// One expected text for each title or filter name that the builders look up by language.
struct LangTexts {
  Lang lang;
  const char* save_project;
  const char* open_project;
  const char* save_package;
  const char* export_file;
  const char* export_dir;
  const char* autosave;
  const char* old_format;
};

// Each row must match the message catalogue character for character, because requests are compared
// with the defaulted operator== on every field.
const LangTexts kLanguages[] = {
    {Lang::Ja, "プロジェクトの保存先（この名前のフォルダができます）", "プロジェクトを開く",
     "パッケージ（zip）の保存先", "書き出し先を指定", "書き出し先フォルダを指定", "自動保存",
     "旧形式（project.json）"},
    {Lang::En, "Save project (a folder with this name will be created)", "Open project", "Save package (zip)",
     "Choose where to export", "Choose the export folder", "Auto save", "Old format (project.json)"},
    {Lang::Ko, "프로젝트 저장 위치 (이 이름의 폴더가 만들어집니다)", "프로젝트 열기", "패키지(zip) 저장 위치",
     "내보낼 위치 지정", "내보낼 폴더 지정", "자동 저장", "이전 형식 (project.json)"},
};

// The boxes take no language, so checking them in every pass of the loop shows that lang changes
// nothing about them.
TEST(DialogRequests, EveryCommandAsksForItsOwnDialogInEachHostLanguage) {
  for (const LangTexts& t : kLanguages) {
    SCOPED_TRACE(static_cast<int>(t.lang));
    DialogRequest box = message_request("Saved.", false);
    EXPECT_EQ(box.kind, DialogKind::Message);
    EXPECT_EQ(box.title, "Tessaplan");
    EXPECT_EQ(box.message, "Saved.");
    EXPECT_FALSE(box.error);
    EXPECT_EQ(box.owner, "main");
    EXPECT_TRUE(message_request("Failed", true).error);

    DialogRequest question = confirm_request("Exit Tessaplan?\nUnsaved changes will be lost.");
    EXPECT_EQ(question.kind, DialogKind::Confirm);
    EXPECT_EQ(question.title, "Tessaplan");
    EXPECT_EQ(question.message, "Exit Tessaplan?\nUnsaved changes will be lost.");
    EXPECT_EQ(question.owner, "main");

    // The page's own title, in whatever language the page chose.
    EXPECT_EQ(pick_folder_request("새 프로젝트 위치"), chooser(DialogKind::PickFolder, "새 프로젝트 위치"));

    EXPECT_EQ(pick_save_path_request("Film", t.lang),
              chooser(DialogKind::SaveFile, t.save_project, {{"Tessaplan Project", "tspl"}}, "Film"));

    EXPECT_EQ(pick_project_json_request(t.lang),
              chooser(DialogKind::OpenFile, t.open_project,
                      {{"Tessaplan Project", "tspl"}, {t.autosave, "bak"}, {t.old_format, "json"}}));

    // The start folder sits two levels above the project file, while the default name and the
    // single zip filter pass through unchanged.
    EXPECT_EQ(pick_package_path_request("/work/Projects/Film/Film.tspl", "Film.zip", t.lang),
              chooser(DialogKind::SaveFile, t.save_package, {{"zip", "zip"}}, "Film.zip", "/work/Projects"));

    EXPECT_EQ(pick_export_file_request("Film.pdf", "PDF", "pdf", "/p/Film/Exports", t.lang),
              chooser(DialogKind::SaveFile, t.export_file, {{"PDF", "pdf"}}, "Film.pdf", "/p/Film/Exports"));
    // With no exports folder, start_folder stays none, the same as the helper's default.
    EXPECT_EQ(pick_export_file_request("CUT001.png", "PNG Image", "png", std::nullopt, t.lang),
              chooser(DialogKind::SaveFile, t.export_file, {{"PNG Image", "png"}}, "CUT001.png"));

    EXPECT_EQ(pick_export_dir_request("/p/Film/Exports", t.lang),
              chooser(DialogKind::PickFolder, t.export_dir, {}, std::nullopt, "/p/Film/Exports"));
    EXPECT_EQ(pick_export_dir_request(std::nullopt, t.lang), chooser(DialogKind::PickFolder, t.export_dir));
  }
}

// "/Film/Film.tspl" gives "/" because its first parent is "/Film"; "/Film.tspl" stops because the
// root alone has no parent.
TEST(DialogRequests, PackageChooserStartsBesideTheProjectFolderOnlyWhenThereIsOne) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"/work/Projects/Film/Film.tspl", "/work/Projects"},
      {"/Film/Film.tspl", "/"},
      {"/Film.tspl", std::nullopt},  // a file in the root folder
      {"Film.tspl", std::nullopt},   // a bare file name
      {"", std::nullopt},
      {"Projects/Film/Film.tspl", "Projects"},
  };
  for (const auto& [file, start] : cases) EXPECT_EQ(grandparent_folder(file), start) << file;
}

// Covers a case-insensitive match, a different final extension that still gets the suffix, a name
// that ends in the extension's letters without the dot, and an empty extension.
TEST(DialogRequests, SaveChoosersAddTheFiltersExtensionOnlyWhenItIsMissing) {
  EXPECT_EQ(with_extension("/p/Film", "tspl"), "/p/Film.tspl");
  EXPECT_EQ(with_extension("/p/Film.TSPL", "tspl"), "/p/Film.TSPL");
  EXPECT_EQ(with_extension("/p/take.tar", "zip"), "/p/take.tar.zip");
  EXPECT_EQ(with_extension("/p/tspl", "tspl"), "/p/tspl.tspl");
  EXPECT_EQ(with_extension("/p/a.pdf", ""), "/p/a.pdf");
}

// Answers every question with `answer` and keeps the questions.
class RecordingDialogs : public DialogService {
public:
  // The same answer comes back for every request, so one object can serve several commands in a
  // row.
  explicit RecordingDialogs(DialogAnswer answer) : answer_(std::move(answer)) {}
  DialogAnswer ask(const DialogRequest& request) override {
    asked.push_back(request);
    return answer_;
  }
  std::vector<DialogRequest> asked;

private:
  DialogAnswer answer_;
};

TEST(DialogCommands, ExportChoosersStartInTheProjectsExportsFolderAndCreateIt) {
  test::TempDir dir;
  fs::create_directory(dir / "Film");
  ProjectDir project;
  storage::set_project_dir(project, (dir / "Film").string());
  // A default answer has accepted false and no path, which every command treats as cancelled.
  RecordingDialogs cancelled(DialogAnswer{});

  EXPECT_EQ(pick_export_dir(cancelled, project), std::nullopt);
  ASSERT_EQ(cancelled.asked.size(), 1u);
  EXPECT_EQ(cancelled.asked[0].start_folder, (dir / "Film" / "Exports").string());
  EXPECT_TRUE(fs::is_directory(dir / "Film" / "Exports"));  // even though the user cancelled

  // Removing the folder between the calls shows that pick_export_file creates it again itself.
  fs::remove(dir / "Film" / "Exports");
  pick_export_file(cancelled, project, "Film.pdf", "PDF", "pdf");
  EXPECT_EQ(cancelled.asked[1].start_folder, (dir / "Film" / "Exports").string());
  // The expected title equals the Lang::Ja export_file text in kLanguages.
  EXPECT_EQ(cancelled.asked[1].title, "書き出し先を指定");  // no language reported yet
  EXPECT_TRUE(fs::is_directory(dir / "Film" / "Exports"));
}

// The first call has no project folder at all and the second names one that does not exist;
// neither may set a start folder or create anything.
TEST(DialogCommands, ExportChoosersWithoutAProjectFolderOpenAnywhereAndCreateNothing) {
  test::TempDir dir;
  ProjectDir project;
  RecordingDialogs cancelled(DialogAnswer{});
  pick_export_file(cancelled, project, "CUT001.png", "PNG Image", "png");
  storage::set_project_dir(project, (dir / "Gone").string());
  pick_export_dir(cancelled, project);
  ASSERT_EQ(cancelled.asked.size(), 2u);
  EXPECT_EQ(cancelled.asked[0].start_folder, std::nullopt);
  EXPECT_EQ(cancelled.asked[1].start_folder, std::nullopt);
  EXPECT_FALSE(fs::exists(dir / "Gone"));
}

TEST(DialogCommands, BoxesAnswerNothingOrTheUsersChoice) {
  // message_dialog returns nothing whatever the answer, while confirm_dialog returns accepted.
  RecordingDialogs ok(DialogAnswer{true, std::nullopt});
  RecordingDialogs cancel(DialogAnswer{false, std::nullopt});
  message_dialog(ok, "Cannot save", true);
  EXPECT_TRUE(ok.asked[0].error);
  EXPECT_TRUE(confirm_dialog(ok, "Close?"));
  EXPECT_FALSE(confirm_dialog(cancel, "Close?"));
}

// Every picker passes a valid UTF-8 path through byte for byte, including non-ASCII names.
TEST(DialogCommands, AChosenPathIsHandedOnExactlyOrNotAtAll) {
  const std::string japanese = "/home/u/絵コンテ/第1話.tspl";
  RecordingDialogs chose(DialogAnswer{true, japanese});
  EXPECT_EQ(pick_save_path(chose, "第1話"), japanese);
  EXPECT_EQ(pick_project_json(chose), japanese);
  EXPECT_EQ(pick_folder(chose, "Location for New Projects"), japanese);
  EXPECT_EQ(pick_package_path(chose, "/p/Film/Film.tspl", "Film.zip"), japanese);

  // A name the system holds as bytes that are no text: replacement characters would name
  // another file, so the choice counts as none.
  RecordingDialogs not_text(DialogAnswer{true, std::string("/home/u/\xE9t\xE9.tspl")});
  // Even with accepted true, bytes that are not valid UTF-8 make the result none.
  EXPECT_EQ(pick_project_json(not_text), std::nullopt);
  // A sequence in the surrogate range is refused like any other invalid UTF-8.
  EXPECT_EQ(chosen_path(DialogAnswer{true, std::string("/p/\xED\xA0\x80.tspl")}),
            std::nullopt);  // a surrogate
  // A path with accepted false still counts as cancelled; a path alone does not make a choice.
  EXPECT_EQ(chosen_path(DialogAnswer{false, std::string("/p/x.tspl")}), std::nullopt);
}

}  // namespace
}  // namespace tp::dialogs
