#include "shell/app.hpp"

#include <gtk/gtk.h>
#include <sys/random.h>
#include <webkit2/webkit2.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "base/panic.hpp"
#include "db/backup.hpp"
#include "lib/startup.hpp"
#include "log/log.hpp"
#include "shell/context.hpp"
#include "shell/gobject.hpp"
#include "shell/main_thread.hpp"
#include "shell/manifest.hpp"

extern "C" const unsigned char tlw_bridge_js[];
extern "C" const std::size_t tlw_bridge_js_size;

namespace tlw::shell {
namespace {

// With no render node, the only GL is a software rasterizer: painting with it costs more than
// painting on the CPU (typing showed about twice the latency) and its painting threads have
// crashed the web process. The web process reads this choice at its start.
void paint_on_cpu_without_a_gpu() {
    if (g_getenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING")) {
        return;
    }
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
        if (entry.path().filename().string().starts_with("renderD")) {
            return;
        }
    }
    g_setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", FALSE);
    log::info("tlw::shell", "[shell] no GPU render node: pages paint on the CPU");
}

std::string random_key() {
    unsigned char bytes[24];
    std::size_t got = 0;
    while (got < sizeof bytes) {
        ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n <= 0) {
            panic("no randomness for the launch key");
        }
        got += static_cast<std::size_t>(n);
    }
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

// Records of the libraries underneath (GLib, GTK, WebKit) join the application's log, their
// log domain as the target.
GLogWriterOutput write_library_record(GLogLevelFlags level, const GLogField* fields, gsize n, gpointer) {
    const char* domain = "glib";
    const char* message = "";
    for (gsize i = 0; i < n; ++i) {
        if (std::strcmp(fields[i].key, "GLIB_DOMAIN") == 0 && fields[i].length < 0) {
            domain = static_cast<const char*>(fields[i].value);
        } else if (std::strcmp(fields[i].key, "MESSAGE") == 0 && fields[i].length < 0) {
            message = static_cast<const char*>(fields[i].value);
        }
    }
    log::Level l = (level & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL)) ? log::Level::Error
                   : (level & G_LOG_LEVEL_WARNING)                      ? log::Level::Warn
                   : (level & (G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO)) ? log::Level::Info
                                                                        : log::Level::Debug;
    log::write(l, domain, message);
    return G_LOG_WRITER_HANDLED;
}

// The window icon is the page's favicon, drawn at the sizes desktops ask for. Without it (the
// stand-in page) or without an SVG loader, windows keep the desktop's generic icon. Windows opened
// later take the default; `open` ones are given it here, as a shown window does not follow it.
void set_default_icon(const AssetTable& assets, const std::vector<GtkWindow*>& open) {
    auto svg = assets.get("/favicon.svg");
    if (!svg) {
        log::info("tlw::shell", "[shell] no favicon.svg among the assets: no window icon");
        return;
    }
    std::vector<GRef<GdkPixbuf>> icons;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        GRef<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("svg", nullptr));
        if (!loader) {
            log::warn("tlw::shell", "[shell] no SVG image loader: no window icon");
            return;
        }
        gdk_pixbuf_loader_set_size(loader.get(), size, size);
        bool wrote = gdk_pixbuf_loader_write(loader.get(), svg->data(), svg->size(), nullptr);
        bool closed = gdk_pixbuf_loader_close(loader.get(), nullptr);
        GdkPixbuf* icon = wrote && closed ? gdk_pixbuf_loader_get_pixbuf(loader.get()) : nullptr;
        if (icon) {
            icons.emplace_back(GDK_PIXBUF(g_object_ref(icon)));
        }
    }
    GList* list = nullptr;
    for (const auto& icon : icons) {
        list = g_list_append(list, icon.get());
    }
    gtk_window_set_default_icon_list(list);  // both take their own references
    for (GtkWindow* window : open) {
        gtk_window_set_icon_list(window, list);
    }
    g_list_free(list);
}

}  // namespace

int run(const RunHooks& hooks) {
    // This thread runs the loop: the windows, views and their replies are touched only here.
    set_main_thread();
    // Shared states, in their order: the open project (none), typesetting, spelling, synonyms.
    auto owned = std::make_unique<OwnedStates>();
    owned->handle = platform_directories(std::filesystem::canonical("/proc/self/exe").parent_path());

    Shell shell;
    shell.owned = owned.get();
    shell.states = owned->registry();
    shell.dialogs = make_native_dialogs();
    shell.desktop = make_native_desktop();
    shell.update_settings.endpoints = {std::string(manifest::kUpdateEndpoint)};
    shell.update_settings.pubkey = std::string(manifest::kUpdatePublicKey);
    shell.app_version = std::string(manifest::kVersion);
    shell.install_target = std::filesystem::canonical("/proc/self/exe");

    // Plug-ins: opener (its link interception lives in the page side of the bridge), dialog, file
    // system, updater, process; then the core areas and the log plug-in.
    register_opener_ops(shell);
    register_dialog_ops(shell);
    register_fs_ops(shell);
    register_updater_ops(shell);
    register_process_ops(shell);
    register_app_ops(shell);
    register_event_ops(shell);
    register_window_ops(shell);
    register_webview_ops(shell);
    register_path_ops(shell);
    register_resources_ops(shell);
    register_log_ops(shell);

    fill_scheme_slots(shell.schemes);
    register_all_commands(shell.commands);

    AppContext context = build_context_on_thread(std::make_unique<AssetTable>(AssetTable::embedded()), owned->handle,
                                                 hooks.on_context_thread);
    shell.assets = std::move(context.assets);
    shell.capability = context.capability;
    shell.fs_scope = std::move(context.fs_scope);
    shell.launch_key = random_key();
    shell.bridge_script.assign(reinterpret_cast<const char*>(tlw_bridge_js), tlw_bridge_js_size);

    g_set_prgname(std::string(manifest::kPackageName).c_str());
    g_set_application_name(std::string(manifest::kProductName).c_str());
    paint_on_cpu_without_a_gpu();
    if (!gtk_init_check(nullptr, nullptr)) {
        panic("running the application failed: cannot open the display");
    }
    GRef<WebKitWebContext> web_context(webkit_web_context_new());
    shell.context = web_context.get();
    register_schemes(shell);
    if (hooks.before_windows) {
        hooks.before_windows(shell);
    }

    WindowOptions main;
    main.label = std::string(manifest::kMainLabel);
    main.url = std::string(manifest::kMainUrl);
    main.title = std::string(manifest::kProductName);
    main.width = manifest::kMainWidth;
    main.height = manifest::kMainHeight;
    main.maximized = manifest::kMainMaximized;
    Window& main_window = shell.open_window(main);
    // Drawn once the main page has started loading in its own process, off the start's path.
    set_default_icon(*shell.assets, {GTK_WINDOW(main_window.gtk)});

    // The page is loading, but no command or scheme request is served before the loop runs.
    run_setup(*owned, SetupOptions{true});
    g_log_set_writer_func(write_library_record, nullptr, nullptr);

    // From here on, commands and back-end scheme requests run on the worker (the engine's work of a
    // typesetting command on the engine's thread); the main thread only reads requests, runs plug-in
    // operations and delivers answers.
    shell.worker = std::make_unique<CommandQueues>(shell.commands, shell.states, on_main_thread);
    shell.project_watch =
        std::make_unique<ProjectWatch>(shell.states, [&shell](Job job) { shell.worker->post(std::move(job)); });
    gtk_main();
    shell.project_watch.reset();
    // The running command and engine step finish; queued requests are dropped with their windows.
    shell.worker.reset();
    log::info("tlw::shell", "[shell] quit");
    db::finish_backups(db::kBackupExitWait);
    int code = shell.exit_code;
    // Windows still open when the page asked to exit go the usual way, so their handlers run.
    while (!shell.windows.empty()) {
        gtk_widget_destroy(shell.windows.begin()->second->gtk);
    }
    return code;
}

}  // namespace tlw::shell
