// The native dialogs (GTK, answered from their response signals so that no nested main loop runs)
// and the desktop's default handlers (GIO; folders are shown through the file manager's D-Bus
// interface, else by opening the folder that holds them).
#include <gtk/gtk.h>

#include "base/errors.hpp"
#include "base/panic.hpp"
#include "shell/gobject.hpp"
#include "shell/services.hpp"

namespace tlw::shell {
namespace {

// Adds the request's filters to a chooser in the order given, for `open` and `save` alike. An
// empty list leaves the chooser unfiltered.
void add_filters(GtkFileChooser* chooser, const std::vector<FileFilter>& filters) {
    for (const auto& f : filters) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, f.name.c_str());
        for (const auto& ext : f.extensions) {
            // Extensions come without their dot: "txt" gives the pattern "*.txt". Several
            // extensions in one filter are alternatives, so a file that matches one of them is
            // shown.
            gtk_file_filter_add_pattern(filter, ("*." + ext).c_str());
        }
        // A new filter has a floating reference that the chooser takes over here, so this function
        // must not unref it.
        gtk_file_chooser_add_filter(chooser, filter);
    }
}

// The page's answer for one dialog, kept until the dialog responds.
template <class T>
using Pending = std::function<void(T)>;

// Hands the dialog's result to the page once, from the response signal: a throw there becomes the
// panic report instead of unwinding through GTK, and the pending answer is freed either way.
template <class T>
void answer(gpointer data, T result) {
    // `data` must be the `Pending` allocated for this signal connection, with the same T as the
    // result passed in: the cast is unchecked. It is deleted below, so a handler may call this
    // once per dialog.
    auto* pending = static_cast<Pending<T>*>(data);
    try {
        (*pending)(std::move(result));
    } catch (...) {
        handle_caught_panic();
    }
    delete pending;
}

// Each method builds its dialog, connects a heap-allocated `Pending` to "response", shows the
// dialog and returns before the user has chosen. The captureless handlers get their state through
// `data`, and the request `r` is not used after the method returns.
class NativeDialogs final : public DialogService {
public:
    void open(GtkWindow* parent, const OpenDialogRequest& r,
              std::function<void(std::vector<std::string>)> done) override {
        // An empty title is passed as null, which leaves the title to GTK. The two null labels
        // likewise select GTK's default button texts.
        GtkFileChooserNative* d = gtk_file_chooser_native_new(
            r.title.empty() ? nullptr : r.title.c_str(), parent,
            r.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
        gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(d), r.multiple);
        if (r.default_path) {
            gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(d), r.default_path->c_str());
        }
        add_filters(GTK_FILE_CHOOSER(d), r.filters);
        g_signal_connect(d, "response", G_CALLBACK(+[](GtkNativeDialog* dialog, gint response, gpointer data) {
                             // A native chooser is not kept by GTK as a toplevel window is, so the
                             // reference from `gtk_file_chooser_native_new` is held from `open`
                             // until here. Adopting it first releases the dialog when the handler
                             // ends, after the paths have been read and answered.
                             GRef<GtkNativeDialog> owned(dialog);
                             std::vector<std::string> paths;
                             // Responses other than ACCEPT, such as cancelling, leave `paths`
                             // empty, so the page gets an empty list and not an error.
                             if (response == GTK_RESPONSE_ACCEPT) {
                                 GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
                                 for (GSList* f = files; f; f = f->next) {
                                     paths.emplace_back(static_cast<char*>(f->data));
                                 }
                                 // The list and its strings belong to the caller. They can go now
                                 // because `emplace_back` copied the text.
                                 g_slist_free_full(files, g_free);
                             }
                             answer(data, std::move(paths));
                         }),
                         new Pending<std::vector<std::string>>(std::move(done)));
        gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(d), TRUE);
        gtk_native_dialog_show(GTK_NATIVE_DIALOG(d));
    }

    void save(GtkWindow* parent, const SaveDialogRequest& r,
              std::function<void(std::optional<std::string>)> done) override {
        GtkFileChooserNative* d = gtk_file_chooser_native_new(r.title.empty() ? nullptr : r.title.c_str(), parent,
                                                              GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
        // GTK asks about replacing an existing file before it reports ACCEPT, so the handler below
        // receives a choice that is already confirmed.
        gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(d), TRUE);
        if (r.default_path) {
            // The default path is split at its last slash because GTK takes folder and name
            // separately: "/home/ann/draft.txt" gives the folder "/home/ann" and the name
            // "draft.txt". Without a slash the whole text is the suggested name.
            std::string p = *r.default_path;
            auto slash = p.rfind('/');
            if (slash != std::string::npos) {
                gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(d), p.substr(0, slash).c_str());
                p = p.substr(slash + 1);
            }
            gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(d), p.c_str());
        }
        add_filters(GTK_FILE_CHOOSER(d), r.filters);
        g_signal_connect(d, "response", G_CALLBACK(+[](GtkNativeDialog* dialog, gint response, gpointer data) {
                             GRef<GtkNativeDialog> owned(dialog);
                             std::optional<std::string> path;
                             if (response == GTK_RESPONSE_ACCEPT) {
                                 GString_ f(gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog)));
                                 // GTK returns null when the choice has no local path. The answer
                                 // then stays empty, the same as for a cancelled dialog.
                                 if (f) {
                                     path = f.get();
                                 }
                             }
                             answer(data, std::move(path));
                         }),
                         new Pending<std::optional<std::string>>(std::move(done)));
        gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(d), TRUE);
        gtk_native_dialog_show(GTK_NATIVE_DIALOG(d));
    }

    void message(GtkWindow* parent, const MessageDialogRequest& r, std::function<void(bool)> done) override {
        // Kinds other than "error" and "warning" are shown as information.
        GtkMessageType type = r.kind == "error"     ? GTK_MESSAGE_ERROR
                              : r.kind == "warning" ? GTK_MESSAGE_WARNING
                                                    : GTK_MESSAGE_INFO;
        // The message goes in through "%s" so that a percent sign in it, as in "50% done", is text
        // and not a format directive. The buttons are added below because their labels come from
        // the request.
        GtkWidget* d = gtk_message_dialog_new(
            parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), type,
            GTK_BUTTONS_NONE, "%s", r.message.c_str());
        if (!r.title.empty()) {
            gtk_window_set_title(GTK_WINDOW(d), r.title.c_str());
        }
        // Without a cancel label the dialog has just the OK button.
        if (r.cancel_label) {
            gtk_dialog_add_button(GTK_DIALOG(d), r.cancel_label->c_str(), GTK_RESPONSE_CANCEL);
        }
        gtk_dialog_add_button(GTK_DIALOG(d), r.ok_label.c_str(), GTK_RESPONSE_OK);
        g_signal_connect(d, "response", G_CALLBACK(+[](GtkDialog* dialog, gint response, gpointer data) {
                             // Closing the window gives a response other than OK, so it answers
                             // false like the cancel button.
                             answer(data, response == GTK_RESPONSE_OK);
                             // GTK owns a message dialog as a toplevel window, so it is destroyed
                             // here instead of being held in a `GRef` like the choosers.
                             gtk_widget_destroy(GTK_WIDGET(dialog));
                         }),
                         new Pending<bool>(std::move(done)));
        gtk_widget_show_all(d);
    }
};

class NativeDesktop final : public DesktopService {
public:
    void open_uri(const std::string& uri) override {
        GError* error = nullptr;
        if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) {
            // The text is copied before `g_clear_error`, which frees the string that
            // `error->message` points to.
            std::string message = error ? error->message : "no handler";
            g_clear_error(&error);
            throw Error(message);
        }
    }

    // Tries the file manager's ShowItems call, which can select the item, and falls back to
    // opening the parent folder. Both steps block the calling thread.
    void reveal(const std::string& path) override {
        GError* error = nullptr;
        GRef<GFile> file(g_file_new_for_path(path.c_str()));
        GString_ uri(g_file_get_uri(file.get()));
        GRef<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
        if (bus) {
            const char* uris[] = {uri.get(), nullptr};
            // The call's own error is dropped on purpose: no such service, a refusal or no reply
            // within 2000 ms all give null and lead to the fallback. The floating variant is
            // consumed by the call, while the result has to be unreffed.
            GVariant* result = g_dbus_connection_call_sync(
                bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr,
                G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
            if (result) {
                g_variant_unref(result);
                return;
            }
        }
        GRef<GFile> parent(g_file_get_parent(file.get()));
        // The root folder has no parent, so for "/" the folder itself is opened.
        GString_ parent_uri(g_file_get_uri(parent ? parent.get() : file.get()));
        if (!g_app_info_launch_default_for_uri(parent_uri.get(), nullptr, &error)) {
            std::string message = error ? error->message : "no file manager";
            g_clear_error(&error);
            throw Error(message);
        }
    }
};

}  // namespace

std::unique_ptr<DialogService> make_native_dialogs() { return std::make_unique<NativeDialogs>(); }
std::unique_ptr<DesktopService> make_native_desktop() { return std::make_unique<NativeDesktop>(); }

}  // namespace tlw::shell
