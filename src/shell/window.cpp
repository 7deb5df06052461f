// Windows: one GtkWindow holding one web view per label. Every view gets the bridge (through its
// own content manager, which knows the window), the navigation policy that keeps foreign pages
// out, the saved theme's colours from its first frame, the context menu without the browser's
// entries, and a close handler that lets the page save what is pending before the window goes.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <fstream>
#include <sstream>

#include "base/errors.hpp"
#include "base/panic.hpp"
#include "log/log.hpp"
#include "shell/dirs.hpp"
#include "shell/first_paint.hpp"
#include "shell/gobject.hpp"
#include "shell/menu_filter.hpp"
#include "shell/shell.hpp"

namespace tlw::shell {
namespace {

constexpr const char* kTarget = "tlw::shell";

bool is_app_address(std::string_view uri) {
    return uri.starts_with(kAppOrigin) && (uri.size() == kAppOrigin.size() || uri[kAppOrigin.size()] == '/' ||
                                           uri[kAppOrigin.size()] == '?' || uri[kAppOrigin.size()] == '#');
}

// Loads of the back end's schemes (images, preview pages) stay inside the page, and so do frames
// whose document the page writes itself (the e-book reading view's "about:srcdoc"), which keep
// the page's origin and its policy.
bool is_backend_address(std::string_view uri) {
    return uri.starts_with("tlw://") || uri.starts_with("tlw-image://") || uri == "about:blank" ||
           uri == "about:srcdoc" || uri.starts_with("data:") || uri.starts_with("blob:tlw-app://localhost/");
}

// Keeps every window on the application's pages: a page of another origin is handed to the
// desktop (web and mail addresses) or refused (files, other schemes, dropped files).
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
    auto* w = static_cast<Window*>(data);
    try {
        if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
            return FALSE;
        }
        auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
        WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
        WebKitURIRequest* request = webkit_navigation_action_get_request(action);
        std::string uri = webkit_uri_request_get_uri(request);
        if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && (is_app_address(uri) || is_backend_address(uri))) {
            webkit_policy_decision_use(decision);
            return TRUE;
        }
        webkit_policy_decision_ignore(decision);
        if (opener_url_allowed(uri) && webkit_navigation_action_is_user_gesture(action)) {
            try {
                w->shell->desktop->open_uri(uri);
            } catch (const Error& e) {
                log::warn(kTarget, std::string("[opener] ") + e.what());
            }
        } else {
            log::info(kTarget, "[navigation] refused " + uri);
        }
        return TRUE;
    } catch (...) {
        handle_caught_panic();
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
}

// window.open and links with a target never create views of their own.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
    auto* w = static_cast<Window*>(data);
    try {
        std::string uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        if (opener_url_allowed(uri)) {
            w->shell->desktop->open_uri(uri);
        }
    } catch (...) {
        handle_caught_panic();
    }
    return nullptr;
}

// Closing waits for the page: the editor saves 500 ms after the last key, so a close right after
// typing would lose the last words. The page's hook `window.__tlwBeforeClose` (when it has one)
// runs first; the window goes when its promise settles, or after kCloseWaitMs whatever happens.
constexpr guint kCloseWaitMs = 3000;

struct CloseWait {
    Shell* shell;
    std::string label;
};

void finish_close(Shell* shell, const std::string& label) {
    auto it = shell->windows.find(label);
    if (it != shell->windows.end() && it->second->close_asked && !it->second->close_ready) {
        it->second->close_ready = true;
        gtk_widget_destroy(it->second->gtk);
    }
}

void on_page_flushed(GObject* view, GAsyncResult* result, gpointer data) {
    std::unique_ptr<CloseWait> wait(static_cast<CloseWait*>(data));
    GError* error = nullptr;
    GRef<JSCValue> value(webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error));
    if (error) {
        log::warn(kTarget, std::string("[close] the page's save before closing failed: ") + error->message);
        g_error_free(error);
    }
    try {
        finish_close(wait->shell, wait->label);
    } catch (...) {
        handle_caught_panic();
    }
}

gboolean on_close_timeout(gpointer data) {
    std::unique_ptr<CloseWait> wait(static_cast<CloseWait*>(data));
    try {
        finish_close(wait->shell, wait->label);
    } catch (...) {
        handle_caught_panic();
    }
    return G_SOURCE_REMOVE;
}

void close_after_flush(Window* w) {
    if (w->close_asked) {
        return;
    }
    w->close_asked = true;
    static constexpr const char* kFlush =
        "if (window.__tlwBeforeClose) { await window.__tlwBeforeClose(); } return true;";
    webkit_web_view_call_async_javascript_function(w->view, kFlush, -1, nullptr, nullptr, nullptr, nullptr,
                                                   on_page_flushed, new CloseWait{w->shell, w->label});
    g_timeout_add(kCloseWaitMs, on_close_timeout, new CloseWait{w->shell, w->label});
}

void on_close(WebKitWebView*, gpointer data) {
    try {
        close_after_flush(static_cast<Window*>(data));
    } catch (...) {
        handle_caught_panic();
    }
}

// The title bar's close button and the window manager's close.
gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    auto* w = static_cast<Window*>(data);
    if (w->close_ready) {
        return FALSE;
    }
    try {
        close_after_flush(w);
    } catch (...) {
        handle_caught_panic();
    }
    return TRUE;
}

void on_destroy(GtkWidget*, gpointer data) {
    auto* w = static_cast<Window*>(data);
    try {
        // The view and its content manager outlive this moment a little; nothing of theirs may
        // reach the window record once it is gone.
        g_signal_handlers_disconnect_by_data(w->view, w);
        g_signal_handlers_disconnect_by_data(webkit_web_view_get_user_content_manager(w->view), w);
        release_window_requests(*w);
        Shell* shell = w->shell;
        std::string label = w->label;
        shell->events.forget_window(label);
        shell->windows.erase(label);  // frees w
        if (shell->windows.empty()) {
            shell->quit(shell->exit_code);
        }
    } catch (...) {
        handle_caught_panic();
    }
}

gboolean on_permission(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
    // The page may read the clipboard it writes to; every other permission is refused.
    if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) {
        webkit_permission_request_allow(request);
    } else {
        webkit_permission_request_deny(request);
    }
    return TRUE;
}

void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer) {
    log::error(kTarget, std::string("[webview] web process ended (") +
                            (reason == WEBKIT_WEB_PROCESS_CRASHED ? "crashed" : "out of memory") + "), reloading");
    webkit_web_view_reload(view);
}

MenuEntry menu_entry(WebKitContextMenuItem* item) {
    if (webkit_context_menu_item_is_separator(item)) {
        return MenuEntry::Separator;
    }
    switch (webkit_context_menu_item_get_stock_action(item)) {
        case WEBKIT_CONTEXT_MENU_ACTION_COPY:
        case WEBKIT_CONTEXT_MENU_ACTION_CUT:
        case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
        case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT:
        case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
        case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
        case WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI:
        case WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS:
        case WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND:
        case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING:
        case WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING:
        case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_GRAMMAR: return MenuEntry::Editing;
        default: return MenuEntry::Other;
    }
}

// The web view's own menu keeps only its editing entries; with none left, no menu shows.
// The analyse window's title bar shows the book's title as the author edits it: its page keeps
// the document title in step with the title field, and the bar follows the document title.
void on_page_title(WebKitWebView* view, GParamSpec*, gpointer data) {
    auto* w = static_cast<Window*>(data);
    const char* title = webkit_web_view_get_title(view);
    if (title && *title) {
        gtk_window_set_title(GTK_WINDOW(w->gtk), title);
    }
}

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer) {
    std::vector<WebKitContextMenuItem*> items;
    std::vector<MenuEntry> entries;
    for (GList* l = webkit_context_menu_get_items(menu); l; l = l->next) {
        auto* item = static_cast<WebKitContextMenuItem*>(l->data);
        items.push_back(item);
        entries.push_back(menu_entry(item));
    }
    std::vector<bool> keep = kept_menu_entries(entries);
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!keep[i]) {
            webkit_context_menu_remove(menu, items[i]);
        }
    }
    return webkit_context_menu_get_n_items(menu) == 0 ? TRUE : FALSE;
}

// The saved theme, read afresh for each window so that a window opened later shows the theme
// as it is now; a missing or unreadable file gives the defaults.
FirstPaint saved_first_paint(const Shell& shell) {
    auto dir = base_directory("AppData", shell.owned->handle);
    if (!dir) {
        return first_paint("");
    }
    std::ifstream in(*dir / "settings.json", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return first_paint(text.str());
}

// The window and the view show the page's background until the page paints.
void paint_background(GtkWidget* window, WebKitWebView* view, const std::string& colour) {
    GdkRGBA rgba;
    if (!gdk_rgba_parse(&rgba, colour.c_str())) {
        return;
    }
    webkit_web_view_set_background_color(view, &rgba);
    GRef<GtkCssProvider> css(gtk_css_provider_new());
    std::string rule = "window { background-color: " + colour + "; }";
    if (gtk_css_provider_load_from_data(css.get(), rule.c_str(), -1, nullptr)) {
        gtk_style_context_add_provider(gtk_widget_get_style_context(window), GTK_STYLE_PROVIDER(css.get()),
                                       GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    }
}

// A script run in the application's pages (top frame only) before their own scripts.
void add_page_script(WebKitUserContentManager* ucm, const std::string& source) {
    const char* allow[] = {"tlw-app://localhost/*", nullptr};
    WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
    webkit_user_content_manager_add_script(ucm, script);
    webkit_user_script_unref(script);
}

bool valid_label(std::string_view label) {
    return !label.empty() && std::all_of(label.begin(), label.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '-' || c == '/' || c == ':' || c == '_';
    });
}

std::string json_string(const std::string& s) { return to_json_text(json(s)); }

}  // namespace

std::string window_address(const std::string& url) {
    if (is_app_address(url)) {
        return url;
    }
    if (url.find("://") != std::string::npos || url.starts_with("//") || url.find(':') < url.find('/')) {
        throw Error("a window can only show the application's pages: " + url);
    }
    if (url.empty() || url == "index.html") {
        return std::string(kAppOrigin) + "/";
    }
    return std::string(kAppOrigin) + (url.front() == '/' ? "" : "/") + url;
}

Window* Shell::window(std::string_view label) {
    auto it = windows.find(label);
    return it == windows.end() ? nullptr : it->second.get();
}

Window& Shell::open_window(const WindowOptions& o) {
    if (!valid_label(o.label)) {
        throw Error("window labels can only include alphanumeric characters, `-`, `/`, `:` and `_`.");
    }
    if (windows.count(o.label)) {
        throw Error("a webview with label `" + o.label + "` already exists");
    }
    std::string address = window_address(o.url);

    auto owned = std::make_unique<Window>();
    Window& w = *owned;
    w.label = o.label;
    w.shell = this;

    GRef<WebKitUserContentManager> ucm(webkit_user_content_manager_new());
    std::string init = "{\"label\":" + json_string(o.label) + ",\"key\":" + json_string(launch_key) + "}";
    add_page_script(ucm.get(), bridge_script + "(" + init + ");");
    FirstPaint look = saved_first_paint(*this);
    if (!look.script.empty()) {
        add_page_script(ucm.get(), look.script);
    }
    if (!test_page_script.empty()) {
        add_page_script(ucm.get(), test_page_script);
    }
    attach_bridge(w, ucm.get());

    GRef<WebKitSettings> settings(webkit_settings_new());
    webkit_settings_set_javascript_can_open_windows_automatically(settings.get(), FALSE);
    webkit_settings_set_enable_developer_extras(settings.get(), FALSE);
    webkit_settings_set_enable_write_console_messages_to_stdout(settings.get(), log_console);
    webkit_settings_set_allow_file_access_from_file_urls(settings.get(), FALSE);
    webkit_settings_set_allow_universal_access_from_file_urls(settings.get(), FALSE);

    Window* main = window("main");
    w.view = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", ucm.get(), "settings", settings.get(),
                     "is-controlled-by-automation", automation ? TRUE : FALSE, main ? "related-view" : "web-context",
                     main ? static_cast<gpointer>(main->view) : static_cast<gpointer>(context), nullptr));

    w.gtk = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(w.gtk), o.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(w.gtk), o.width, o.height);
    gtk_window_set_resizable(GTK_WINDOW(w.gtk), o.resizable);
    gtk_window_set_focus_on_map(GTK_WINDOW(w.gtk), o.focus);
    if (o.center) {
        gtk_window_set_position(GTK_WINDOW(w.gtk), GTK_WIN_POS_CENTER);
    }
    if (o.maximized) {
        gtk_window_maximize(GTK_WINDOW(w.gtk));
    }
    paint_background(w.gtk, w.view, look.background);
    gtk_container_add(GTK_CONTAINER(w.gtk), GTK_WIDGET(w.view));

    g_signal_connect(w.view, "decide-policy", G_CALLBACK(on_decide_policy), &w);
    g_signal_connect(w.view, "create", G_CALLBACK(on_create), &w);
    g_signal_connect(w.view, "close", G_CALLBACK(on_close), &w);
    g_signal_connect(w.view, "permission-request", G_CALLBACK(on_permission), &w);
    g_signal_connect(w.view, "context-menu", G_CALLBACK(on_context_menu), &w);
    g_signal_connect(w.view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), &w);
    if (o.label.starts_with("analyse-")) {
        g_signal_connect(w.view, "notify::title", G_CALLBACK(on_page_title), &w);
    }
    g_signal_connect(w.gtk, "delete-event", G_CALLBACK(on_delete), &w);
    g_signal_connect(w.gtk, "destroy", G_CALLBACK(on_destroy), &w);

    windows.emplace(o.label, std::move(owned));
    webkit_web_view_load_uri(w.view, address.c_str());
    if (o.visible) {
        gtk_widget_show_all(w.gtk);
    }
    return w;
}

void Shell::quit(int code) {
    exit_code = code;
    if (gtk_main_level() > 0) {
        gtk_main_quit();
    }
}

void Shell::deliver(Window& w, const std::string& event_json) {
    GVariantBuilder b;
    g_variant_builder_init(&b, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&b, "{sv}", "m", g_variant_new_string(event_json.c_str()));
    webkit_web_view_call_async_javascript_function(w.view, "if (window.__TLW_DELIVER__) window.__TLW_DELIVER__(m);", -1,
                                                   g_variant_builder_end(&b), nullptr, nullptr, nullptr, nullptr,
                                                   nullptr);
}

}  // namespace tlw::shell
