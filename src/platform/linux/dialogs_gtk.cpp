#include "src/platform/dialogs.h"

#include <future>
#include <string>
#include <sys/stat.h>

#include <gtk/gtk.h>

#include "src/i18n/messages.h"
#ifdef TESSAPLAN_TEST_HOOKS
#include "src/dialogs/scripted_dialogs.h"
#endif

namespace tp::platform {

namespace {

using dialogs::DialogAnswer;
using dialogs::DialogKind;
using dialogs::DialogRequest;

std::string ascii_case_pattern(const std::string& extension) {
  std::string pattern = "*.";
  for (const char c : extension) {
    if (g_ascii_isalpha(c)) {
      pattern += '[';
      pattern += g_ascii_tolower(c);
      pattern += g_ascii_toupper(c);
      pattern += ']';
    } else if (c == '*' || c == '?' || c == '[') {
      pattern += '[';
      pattern += c;
      pattern += ']';
    } else {
      pattern += c;
    }
  }
  return pattern;
}

GtkWidget* build_box(const DialogRequest& request, GtkWindow* owner) {
  const bool confirm = request.kind == DialogKind::Confirm;
  GtkWidget* box = gtk_message_dialog_new(
      owner, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      request.error ? GTK_MESSAGE_ERROR : GTK_MESSAGE_INFO, confirm ? GTK_BUTTONS_OK_CANCEL : GTK_BUTTONS_OK,
      "%s", request.message.c_str());
  gtk_window_set_title(GTK_WINDOW(box), request.title.c_str());
  return box;
}

GtkWidget* build_chooser(const DialogRequest& request) {
  GtkFileChooserAction action = GTK_FILE_CHOOSER_ACTION_OPEN;
  const char* accept = "_Open";
  if (request.kind == DialogKind::SaveFile) {
    action = GTK_FILE_CHOOSER_ACTION_SAVE;
    accept = "_Save";
  } else if (request.kind == DialogKind::PickFolder) {
    action = GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER;
    accept = "_Select";
  }
  GtkWidget* dialog = gtk_file_chooser_dialog_new(request.title.c_str(), nullptr, action,
                                                  g_dgettext("gtk30", "_Cancel"), GTK_RESPONSE_CANCEL,
                                                  g_dgettext("gtk30", accept), GTK_RESPONSE_ACCEPT, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  // The replace question is asked for the final name, extension included.
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, FALSE);
  for (const dialogs::FileFilter& f : request.filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, f.name.c_str());
    gtk_file_filter_add_pattern(filter, ascii_case_pattern(f.extension).c_str());
    g_object_set_data_full(G_OBJECT(filter), "tp-extension", g_strdup(f.extension.c_str()), g_free);
    gtk_file_chooser_add_filter(chooser, filter);
  }
  if (request.start_folder) gtk_file_chooser_set_current_folder(chooser, request.start_folder->c_str());
  if (request.default_name && request.kind == DialogKind::SaveFile)
    gtk_file_chooser_set_current_name(chooser, request.default_name->c_str());
  return dialog;
}

bool is_box(const DialogRequest& request) {
  return request.kind == DialogKind::Message || request.kind == DialogKind::Confirm;
}

GtkWidget* build(const DialogRequest& request, const MainWindowLookup& main_window) {
  if (!is_box(request)) return build_chooser(request);
  GtkWindow* owner = request.owner && main_window ? main_window() : nullptr;
  return build_box(request, owner);
}

// Asks, over the chooser, whether the existing file `path` may be replaced.
bool confirm_replace(GtkWidget* chooser, const std::string& path) {
  gchar* name = g_path_get_basename(path.c_str());
  gchar* shown = g_filename_display_name(name);
  const std::string question = i18n::text("dialogs.replace_existing", {shown});
  g_free(shown);
  g_free(name);
  GtkWidget* box = gtk_message_dialog_new(GTK_WINDOW(chooser), GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION,
                                          GTK_BUTTONS_OK_CANCEL, "%s", question.c_str());
  gtk_window_set_title(GTK_WINDOW(box), std::string(dialogs::kProductName).c_str());
  const bool ok = gtk_dialog_run(GTK_DIALOG(box)) == GTK_RESPONSE_OK;
  gtk_widget_destroy(box);
  return ok;
}

// Turns a response into the answer; false while the dialog must stay open (the user
// declined to replace a file).
bool finish(GtkWidget* dialog, const DialogRequest& request, int response, DialogAnswer& answer) {
  if (is_box(request)) {
    answer.accepted = response == GTK_RESPONSE_OK;
    return true;
  }
  if (response != GTK_RESPONSE_ACCEPT) return true;
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gchar* chosen = gtk_file_chooser_get_filename(chooser);
  if (!chosen) return true;  // not a local file
  std::string path = chosen;
  g_free(chosen);
  if (request.kind == DialogKind::SaveFile) {
    std::string extension = request.filters.empty() ? std::string() : request.filters.front().extension;
    if (GtkFileFilter* filter = gtk_file_chooser_get_filter(chooser))
      if (const auto* ext = static_cast<const char*>(g_object_get_data(G_OBJECT(filter), "tp-extension")))
        extension = ext;
    path = dialogs::with_extension(path, extension);
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && !confirm_replace(dialog, path)) return false;
  }
  answer.accepted = true;
  answer.path = std::move(path);
  return true;
}

struct Pending {
  DialogRequest request;
  std::promise<DialogAnswer> promise;
};

// A box is destroyed with its owner window without any response: the waiting worker gets "no
// choice", so that the page's call is answered.
void on_destroyed(GtkWidget* dialog, gpointer data) {
  g_signal_handlers_disconnect_by_data(dialog, data);
  static_cast<Pending*>(data)->promise.set_value(DialogAnswer{});
}

void on_response(GtkDialog* dialog, gint response, gpointer data) {
  auto* pending = static_cast<Pending*>(data);
  DialogAnswer answer;
  if (!finish(GTK_WIDGET(dialog), pending->request, response, answer)) return;
  // Both handlers go: the destruction below answers nothing more.
  g_signal_handlers_disconnect_by_data(dialog, data);
  // Destroyed once the chooser's own response handling has finished with it.
  gtk_widget_hide(GTK_WIDGET(dialog));
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      [](gpointer widget) -> gboolean {
        gtk_widget_destroy(GTK_WIDGET(widget));
        return G_SOURCE_REMOVE;
      },
      g_object_ref(dialog), g_object_unref);
  pending->promise.set_value(std::move(answer));
}

class GtkDialogs : public dialogs::DialogService {
public:
  GtkDialogs(App& app, MainWindowLookup main_window) : app_(app), main_window_(std::move(main_window)) {}

  DialogAnswer ask(const DialogRequest& request) override {
    if (g_main_context_is_owner(g_main_context_default())) return ask_here(request);
    // The asking thread waits; the dialog lives on the main loop and answers through the
    // promise when the user closes it.
    Pending pending{request, {}};
    std::future<DialogAnswer> answer = pending.promise.get_future();
    app_.post_to_main([this, &pending] {
      GtkWidget* dialog = build(pending.request, main_window_);
      g_signal_connect(dialog, "response", G_CALLBACK(on_response), &pending);
      g_signal_connect(dialog, "destroy", G_CALLBACK(on_destroyed), &pending);
      gtk_widget_show(dialog);
    });
    return answer.get();
  }

private:
  // Already on the main thread: a nested loop, as the thread cannot wait for itself.
  DialogAnswer ask_here(const DialogRequest& request) {
    GtkWidget* dialog = build(request, main_window_);
    // Held, so that a box destroyed with its owner during the run (the run then answers
    // "none", which is no choice) is still there to be released.
    g_object_ref(dialog);
    DialogAnswer answer;
    while (!finish(dialog, request, gtk_dialog_run(GTK_DIALOG(dialog)), answer)) {}
    gtk_widget_destroy(dialog);
    g_object_unref(dialog);
    return answer;
  }

  App& app_;
  MainWindowLookup main_window_;
};

}  // namespace

std::unique_ptr<dialogs::DialogService> make_gtk_dialogs(App& app, MainWindowLookup main_window) {
  return std::make_unique<GtkDialogs>(app, std::move(main_window));
}

std::unique_ptr<dialogs::DialogService> make_dialog_service(App& app, MainWindowLookup main_window) {
#ifdef TESSAPLAN_TEST_HOOKS
  if (std::unique_ptr<dialogs::DialogService> scripted = dialogs::scripted_dialogs_from_env())
    return scripted;
#endif
  return make_gtk_dialogs(app, std::move(main_window));
}

}  // namespace tp::platform
