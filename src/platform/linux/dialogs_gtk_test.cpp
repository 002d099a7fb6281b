// Runs under a virtual display (xvfb-run): the dialogs are real GTK dialogs, answered by the
// test as a user would, while a worker thread waits for them.

#include "src/platform/dialogs.h"

#include <fstream>
#include <future>
#include <thread>

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "tests/support/temp_dir.h"
#include "tests/support/app_stub.h"

namespace tp::platform {
namespace {

namespace fs = std::filesystem;
using dialogs::DialogAnswer;
using dialogs::DialogRequest;

class LoopApp : public test::AppStub {
public:
  void request_exit(int) override {}
  void emit(std::string_view, const nlohmann::json&) override {}
  void emit_to(std::string_view, std::string_view, const nlohmann::json&) override {}
  void post_to_main(std::function<void()> fn) override {
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          auto* f = static_cast<std::function<void()>*>(data);
          (*f)();
          return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(fn)),
        [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  }
  bool present_window(std::string_view) override { return true; }
  void destroy_window(std::string_view) override {}
};

// A visible dialog of `type` other than `except`, once the loop has shown one.
GtkWidget* wait_for_dialog(GType type, GtkWidget* except = nullptr) {
  const gint64 deadline = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
  while (g_get_monotonic_time() < deadline) {
    while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
    GList* windows = gtk_window_list_toplevels();
    GtkWidget* found = nullptr;
    for (GList* w = windows; w && !found; w = w->next)
      if (G_TYPE_CHECK_INSTANCE_TYPE(w->data, type) && GTK_WIDGET(w->data) != except &&
          gtk_widget_get_visible(GTK_WIDGET(w->data)))
        found = GTK_WIDGET(w->data);
    g_list_free(windows);
    if (found) return found;
    g_usleep(10'000);
  }
  return nullptr;
}

// Turns the loop until `done` holds; false when it still does not after 30 s.
template <typename Done>
bool pump_until(Done done) {
  const gint64 deadline = g_get_monotonic_time() + 30 * G_USEC_PER_SEC;
  while (!done()) {
    if (g_get_monotonic_time() > deadline) return false;
    while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
    g_usleep(1'000);
  }
  return true;
}

// Shows `folder` in a chooser and waits until the chooser has it as its current folder: a
// chooser answers a response only once the folder it was given has loaded.
bool show_folder(GtkWidget* chooser, const fs::path& folder) {
  gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), folder.c_str());
  return pump_until([&] {
    gchar* current = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(chooser));
    const bool there = current && folder == current;
    g_free(current);
    return there;
  });
}

// Keeps the loop turning until the worker's answer is there.
DialogAnswer finish(std::future<DialogAnswer>& answer) {
  while (answer.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
    while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
  return answer.get();
}

class GtkDialogsTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display"; }

  GtkDialogsTest() {
    main_window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    service_ = make_gtk_dialogs(app_, [this] { return GTK_WINDOW(main_window_); });
  }
  ~GtkDialogsTest() override { gtk_widget_destroy(main_window_); }

  std::future<DialogAnswer> ask_from_worker(DialogRequest request) {
    return std::async(std::launch::async, [this, request] { return service_->ask(request); });
  }

  LoopApp app_;
  GtkWidget* main_window_;
  std::unique_ptr<dialogs::DialogService> service_;
  test::TempDir dir_;
};

TEST_F(GtkDialogsTest, AQuestionBoxBelongsToMainAndAnswersOkOrCancel) {
  auto answer = ask_from_worker(dialogs::confirm_request("Close the project?"));
  GtkWidget* box = wait_for_dialog(GTK_TYPE_MESSAGE_DIALOG);
  ASSERT_NE(box, nullptr);
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(box)), "Tessaplan");
  EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(box)), GTK_WINDOW(main_window_));
  gtk_dialog_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
  EXPECT_TRUE(finish(answer).accepted);

  answer = ask_from_worker(dialogs::confirm_request("Close the project?"));
  box = wait_for_dialog(GTK_TYPE_MESSAGE_DIALOG);
  ASSERT_NE(box, nullptr);
  gtk_dialog_response(GTK_DIALOG(box), GTK_RESPONSE_DELETE_EVENT);  // Escape or the close button
  EXPECT_FALSE(finish(answer).accepted);
}

TEST_F(GtkDialogsTest, ABoxDestroyedWithItsOwnerAnswersNoChoice) {
  for (bool confirm : {true, false}) {
    auto answer = ask_from_worker(confirm ? dialogs::confirm_request("Close the project?")
                                          : dialogs::message_request("Saved.", false));
    ASSERT_NE(wait_for_dialog(GTK_TYPE_MESSAGE_DIALOG), nullptr);
    gtk_widget_destroy(std::exchange(main_window_, gtk_window_new(GTK_WINDOW_TOPLEVEL)));
    // Without an answer the worker would wait for ever: give up long before the test runner.
    const gint64 deadline = g_get_monotonic_time() + 30 * G_USEC_PER_SEC;
    while (answer.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready &&
           g_get_monotonic_time() < deadline)
      while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(0)), std::future_status::ready) << "no answer";
    EXPECT_FALSE(answer.get().accepted);
  }

  // Asked on the main thread itself, in a nested loop.
  GtkWidget* next = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  g_idle_add(
      [](gpointer window) -> gboolean {
        if (wait_for_dialog(GTK_TYPE_MESSAGE_DIALOG)) gtk_widget_destroy(GTK_WIDGET(window));
        return G_SOURCE_REMOVE;
      },
      main_window_);
  ASSERT_TRUE(g_main_context_acquire(nullptr));
  EXPECT_FALSE(service_->ask(dialogs::confirm_request("Close the project?")).accepted);
  g_main_context_release(nullptr);
  main_window_ = next;
}

TEST_F(GtkDialogsTest, AnOpenChooserShowsTheFiltersInOrder) {
  auto answer = ask_from_worker(dialogs::pick_project_json_request(i18n::Lang::Ko));
  GtkWidget* chooser = wait_for_dialog(GTK_TYPE_FILE_CHOOSER_DIALOG);
  ASSERT_NE(chooser, nullptr);
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(chooser)), "프로젝트 열기");
  GSList* filters = gtk_file_chooser_list_filters(GTK_FILE_CHOOSER(chooser));
  std::vector<std::string> names;
  for (GSList* f = filters; f; f = f->next)
    names.emplace_back(gtk_file_filter_get_name(GTK_FILE_FILTER(f->data)));
  g_slist_free(filters);
  EXPECT_EQ(names, (std::vector<std::string>{"Tessaplan Project", "자동 저장", "이전 형식 (project.json)"}));
  gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
  EXPECT_EQ(finish(answer).path, std::nullopt);
}

// Last: a chooser opened after this one may spend seconds on the folder it remembers, which
// the test has removed by then.
TEST_F(GtkDialogsTest, ASaveChooserAddsTheExtensionAndAsksBeforeReplacing) {
  const DialogRequest request = dialogs::pick_save_path_request("Film", i18n::Lang::En);
  auto answer = ask_from_worker(request);
  GtkWidget* chooser = wait_for_dialog(GTK_TYPE_FILE_CHOOSER_DIALOG);
  ASSERT_NE(chooser, nullptr);
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(chooser)),
               "Save project (a folder with this name will be created)");
  ASSERT_TRUE(show_folder(chooser, dir_.path()));
  gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
  EXPECT_EQ(finish(answer).path, (dir_ / "Film.tspl").string());

  std::ofstream(dir_ / "Film.tspl") << "{}";
  answer = ask_from_worker(request);
  chooser = wait_for_dialog(GTK_TYPE_FILE_CHOOSER_DIALOG);
  ASSERT_NE(chooser, nullptr);
  ASSERT_TRUE(show_folder(chooser, dir_.path()));
  // The chooser checks the name before it answers, and the replace question then runs in a
  // nested loop: a timer looks for it there and declines it.
  static std::string asked;
  asked.clear();
  g_timeout_add(
      10,
      [](gpointer) -> gboolean {
        GList* windows = gtk_window_list_toplevels();
        GtkWidget* question = nullptr;
        for (GList* w = windows; w && !question; w = w->next)
          if (GTK_IS_MESSAGE_DIALOG(w->data) && gtk_widget_get_visible(GTK_WIDGET(w->data)))
            question = GTK_WIDGET(w->data);
        g_list_free(windows);
        if (!question) return G_SOURCE_CONTINUE;
        gchar* text = nullptr;
        g_object_get(question, "text", &text, nullptr);
        asked = text ? text : "";
        g_free(text);
        gtk_dialog_response(GTK_DIALOG(question), GTK_RESPONSE_CANCEL);
        return G_SOURCE_REMOVE;
      },
      nullptr);
  gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
  ASSERT_TRUE(pump_until([] { return !asked.empty(); })) << "no replace question";
  EXPECT_NE(asked.find("Film.tspl"), std::string::npos) << asked;
  EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);  // still choosing
  EXPECT_TRUE(gtk_widget_get_visible(chooser));
  gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
  EXPECT_EQ(finish(answer).path, std::nullopt);
}

}  // namespace
}  // namespace tp::platform
