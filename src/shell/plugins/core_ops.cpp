// The shell's core areas: app, event, window, webview, path and resources.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/dirs.hpp"
#include "shell/manifest.hpp"
#include "shell/plugins/args.hpp"

namespace tlw::shell {
namespace {

using namespace plugin_args;
using Call = std::shared_ptr<PluginCall>;

// A synchronous operation: its value answers the call.
PluginOp sync(std::function<json(PluginCall&)> fn) {
    // The call is resolved after `fn` returns. If `fn` throws, the exception passes on to whoever
    // runs the operation and nothing is resolved here, so operations report failure by throwing.
    return [fn](const Call& c) { c->resolve(Reply(fn(*c))); };
}

// Finds the window an operation acts on: the one named by "label", or the calling page's own when
// that is missing. It throws for an unknown label, so the reference returned refers to a window
// the shell has at that moment.
Window& target_window(PluginCall& c) {
    std::string label = opt_text(c, "label").value_or(c.window_label);
    Window* w = c.shell->window(label);
    if (!w) {
        throw Error("window not found");
    }
    return *w;
}

GtkWindow* gtk(Window& w) { return GTK_WINDOW(w.gtk); }

json size_json(int width, int height) { return json{{"width", width}, {"height", height}}; }
json point_json(int x, int y) { return json{{"x", x}, {"y", y}}; }

// Describes a monitor in device pixels. GDK reports geometry in logical pixels, so size and
// position are multiplied by the scale: 1920 by 1080 at scale 2 becomes 3840 by 2160. A null
// monitor becomes JSON null, which lets the callers pass on GDK's result unchecked.
json monitor_json(GdkMonitor* m) {
    if (!m) {
        return nullptr;
    }
    GdkRectangle r;
    gdk_monitor_get_geometry(m, &r);
    int scale = gdk_monitor_get_scale_factor(m);
    const char* model = gdk_monitor_get_model(m);
    return json{{"name", model ? json(model) : json(nullptr)},
                {"size", size_json(r.width * scale, r.height * scale)},
                {"position", point_json(r.x * scale, r.y * scale)},
                {"scaleFactor", scale}};
}

bool has_state(Window& w, GdkWindowState s) {
    // A widget has no GDK window until it is realised, and the state then reads as false.
    GdkWindow* g = gtk_widget_get_window(w.gtk);
    return g && (gdk_window_get_state(g) & s);
}

// Builds the options for a new window. "label" is required and the rest have defaults; a field of
// the wrong type is treated as missing, so "width": "800" leaves the width as `WindowOptions` sets
// it.
WindowOptions window_options(const PluginCall& c) {
    const json& o = options(c);
    WindowOptions w;
    auto label = opt_text_in(o, "label");
    if (!label) {
        throw Error("invalid args `options` for command `" + c.operation + "`: missing field `label`");
    }
    w.label = *label;
    w.url = opt_text_in(o, "url").value_or("index.html");
    w.title = opt_text_in(o, "title").value_or(std::string(manifest::kProductName));
    // Pages may send fractional sizes, so numbers are read as double and cut to whole pixels:
    // 1280.7 becomes 1280.
    if (const json* v = find(o, "width"); v && v->is_number()) w.width = static_cast<int>(v->get<double>());
    if (const json* v = find(o, "height"); v && v->is_number()) w.height = static_cast<int>(v->get<double>());
    w.maximized = flag(o, "maximized");
    w.resizable = flag(o, "resizable", true);
    w.center = flag(o, "center");
    w.focus = flag(o, "focus", true);
    w.visible = flag(o, "visible", true);
    return w;
}

void register_app(Shell& s) {
    s.add_plugin("app", "version", sync([](PluginCall&) { return json(std::string(manifest::kVersion)); }));
    s.add_plugin("app", "name", sync([](PluginCall&) { return json(std::string(manifest::kProductName)); }));
    s.add_plugin("app", "identifier", sync([](PluginCall&) { return json(std::string(manifest::kIdentifier)); }));
    s.add_plugin("app", "bundle_type", sync([](PluginCall&) { return json(nullptr); }));
    // These functions report the WebKitGTK library loaded at run time, which can differ from the
    // one the program was built against.
    s.add_plugin("app", "shell_version", sync([](PluginCall&) {
                     return json(std::to_string(webkit_get_major_version()) + "." +
                                 std::to_string(webkit_get_minor_version()) + "." +
                                 std::to_string(webkit_get_micro_version()));
                 }));
    // Application-level listeners carry no events on this platform.
    s.add_plugin("app", "register_listener", sync([](PluginCall&) { return json(nullptr); }));
    s.add_plugin("app", "remove_listener", sync([](PluginCall&) { return json(nullptr); }));
}

// Connects the page's event calls to the hub. Listeners are registered under the calling window's
// label, so a page cannot add or remove them for another window.
void register_events(Shell& s) {
    s.add_plugin("event", "listen", sync([](PluginCall& c) {
                     std::string event = text(c, "event");
                     if (!EventHub::valid_name(event)) {
                         throw Error("Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.");
                     }
                     std::int64_t id = integer(c, "handler");
                     c.shell->events.listen(c.window_label, event, id);
                     // The page's handler id doubles as the event id: the value returned here is
                     // what "unlisten" expects as "eventId".
                     return json(id);
                 }));
    s.add_plugin("event", "unlisten", sync([](PluginCall& c) {
                     c.shell->events.unlisten(c.window_label, text(c, "event"), integer(c, "eventId"));
                     return json(nullptr);
                 }));
    // Shared by "emit" and "emit_to"; a null target means every listening window. The sender is
    // not left out, so a page that listens to its own event receives it too.
    auto emit = [](PluginCall& c, const std::string* target) {
        std::string event = text(c, "event");
        if (!EventHub::valid_name(event)) {
            throw Error("Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.");
        }
        const json* payload = find(c.args, "payload");
        // A missing payload is sent as null. The message is built once, since its text is the same
        // for each recipient.
        std::string message = event_message(event, c.window_label, payload ? *payload : json(nullptr));
        for (const auto& label : c.shell->events.recipients(event, target)) {
            // The hub knows labels and not windows, so each label is looked up again, and one
            // without a window is skipped.
            if (Window* w = c.shell->window(label)) {
                c.shell->deliver(*w, message);
            }
        }
        return json(nullptr);
    };
    s.add_plugin("event", "emit", sync([emit](PluginCall& c) { return emit(c, nullptr); }));
    s.add_plugin("event", "emit_to", sync([emit](PluginCall& c) {
                     std::string target = text(c, "target");
                     // The pointer to the local string is good for the whole use, because `emit`
                     // finishes before this lambda returns.
                     return emit(c, &target);
                 }));
}

// Opening, closing, minimising and listing windows.
void register_window_lifecycle(Shell& s) {
    s.add_plugin("window", "create", sync([](PluginCall& c) {
                     // A missing label throws in `window_options`, before a window is opened.
                     c.shell->open_window(window_options(c));
                     return json(nullptr);
                 }));
    s.add_plugin("window", "close", sync([](PluginCall& c) {
                     // This asks the window to close as its close button would, so a delete-event
                     // handler gets its say; `gtk_widget_destroy` would bypass that.
                     gtk_window_close(gtk(target_window(c)));
                     return json(nullptr);
                 }));
    s.add_plugin("window", "minimize", sync([](PluginCall& c) {
                     gtk_window_iconify(gtk(target_window(c)));
                     return json(nullptr);
                 }));
    s.add_plugin("window", "internal_toggle_maximize", sync([](PluginCall& c) {
                     Window& w = target_window(c);
                     // The state is read from GTK at each call and not remembered here, so the
                     // toggle stays right after the user maximises the window by hand.
                     if (gtk_window_is_maximized(gtk(w))) {
                         gtk_window_unmaximize(gtk(w));
                     } else {
                         gtk_window_maximize(gtk(w));
                     }
                     return json(nullptr);
                 }));
    s.add_plugin("window", "get_all_windows", sync([](PluginCall& c) {
                     json out = json::array();
                     for (const auto& [label, w] : c.shell->windows) {
                         out.push_back(label);
                     }
                     return out;
                 }));
}

// The web view's size in device pixels (the view fills its window).
json view_size(Window& w) {
    // GTK allocates in logical pixels, so a view of 800 by 600 at scale 2 is reported as 1600 by
    // 1200.
    int scale = gtk_widget_get_scale_factor(w.gtk);
    return size_json(gtk_widget_get_allocated_width(GTK_WIDGET(w.view)) * scale,
                     gtk_widget_get_allocated_height(GTK_WIDGET(w.view)) * scale);
}

// Title, scale, sizes and positions, in device pixels.
void register_window_geometry(Shell& s) {
    s.add_plugin("window", "title", sync([](PluginCall& c) {
                     const char* t = gtk_window_get_title(gtk(target_window(c)));
                     // An untitled window gives null, which is answered as an empty string.
                     return json(t ? t : "");
                 }));
    s.add_plugin("window", "scale_factor", sync([](PluginCall& c) {
                     return json(static_cast<double>(gtk_widget_get_scale_factor(target_window(c).gtk)));
                 }));
    s.add_plugin("window", "inner_size", sync([](PluginCall& c) { return view_size(target_window(c)); }));
    s.add_plugin("window", "outer_size", sync([](PluginCall& c) {
                     Window& w = target_window(c);
                     int width = 0, height = 0;
                     gtk_window_get_size(gtk(w), &width, &height);
                     int scale = gtk_widget_get_scale_factor(w.gtk);
                     return size_json(width * scale, height * scale);
                 }));
    // One operation is registered under both position names below, so inner and outer position
    // give the same answer.
    auto position = sync([](PluginCall& c) {
        Window& w = target_window(c);
        int x = 0, y = 0;
        gtk_window_get_position(gtk(w), &x, &y);
        int scale = gtk_widget_get_scale_factor(w.gtk);
        return point_json(x * scale, y * scale);
    });
    s.add_plugin("window", "inner_position", position);
    s.add_plugin("window", "outer_position", position);
}

// The yes-or-no questions about a window, and its theme.
void register_window_state(Shell& s) {
    using Read = bool (*)(Window&);
    // Pairs of operation name and reader, registered in the loop below; a new question needs just
    // a new row. The explicit `-> bool` matters where GTK returns `gboolean`, which is an int:
    // without it the lambda would not convert to `Read`.
    static const std::pair<const char*, Read> questions[] = {
        {"is_maximized", [](Window& w) -> bool { return gtk_window_is_maximized(gtk(w)); }},
        {"is_minimized", [](Window& w) { return has_state(w, GDK_WINDOW_STATE_ICONIFIED); }},
        {"is_fullscreen", [](Window& w) { return has_state(w, GDK_WINDOW_STATE_FULLSCREEN); }},
        {"is_always_on_top", [](Window& w) { return has_state(w, GDK_WINDOW_STATE_ABOVE); }},
        {"is_focused", [](Window& w) -> bool { return gtk_window_is_active(gtk(w)); }},
        {"is_visible", [](Window& w) -> bool { return gtk_widget_is_visible(w.gtk); }},
        {"is_decorated", [](Window& w) -> bool { return gtk_window_get_decorated(gtk(w)); }},
        {"is_resizable", [](Window& w) -> bool { return gtk_window_get_resizable(gtk(w)); }},
        {"is_enabled", [](Window& w) -> bool { return gtk_widget_is_sensitive(w.gtk); }},
        {"is_closable", [](Window& w) -> bool { return gtk_window_get_deletable(gtk(w)); }},
        {"is_maximizable", [](Window&) { return true; }},
        {"is_minimizable", [](Window&) { return true; }},
    };
    for (const auto& [name, read] : questions) {
        // `target_window` runs for each question, so an unknown label is rejected even by the
        // readers that ignore their window.
        s.add_plugin("window", name, sync([read](PluginCall& c) { return json(read(target_window(c))); }));
    }
    s.add_plugin("window", "theme", sync([](PluginCall& c) {
                     // Called for its check alone: the theme is application-wide, but an unknown
                     // label must still reject the call.
                     target_window(c);
                     // It has to be a `gboolean`, because `g_object_get` writes a value of that
                     // size through the pointer.
                     gboolean dark = FALSE;
                     g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
                     return json(dark ? "dark" : "light");
                 }));
}

// The monitors and the pointer.
void register_monitors(Shell& s) {
    s.add_plugin("window", "available_monitors", sync([](PluginCall&) {
                     GdkDisplay* d = gdk_display_get_default();
                     json out = json::array();
                     for (int i = 0; i < gdk_display_get_n_monitors(d); ++i) {
                         out.push_back(monitor_json(gdk_display_get_monitor(d, i)));
                     }
                     return out;
                 }));
    s.add_plugin("window", "primary_monitor", sync([](PluginCall&) {
                     // GDK returns null when no monitor is marked as primary, and the page then
                     // gets null.
                     return monitor_json(gdk_display_get_primary_monitor(gdk_display_get_default()));
                 }));
    s.add_plugin("window", "current_monitor", sync([](PluginCall& c) {
                     GdkWindow* g = gtk_widget_get_window(target_window(c).gtk);
                     // A window not yet realised has no GDK window to locate, so the answer is
                     // null instead of an error.
                     return g ? monitor_json(gdk_display_get_monitor_at_window(gdk_display_get_default(), g))
                              : json(nullptr);
                 }));
    s.add_plugin(
        "window", "monitor_from_point", sync([](PluginCall& c) {
            return monitor_json(gdk_display_get_monitor_at_point(
                gdk_display_get_default(), static_cast<int>(integer(c, "x")), static_cast<int>(integer(c, "y"))));
        }));
    s.add_plugin("window", "cursor_position", sync([](PluginCall&) {
                     GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
                     int x = 0, y = 0;
                     // The null argument skips the screen, which is not needed here.
                     gdk_device_get_position(gdk_seat_get_pointer(seat), nullptr, &x, &y);
                     return point_json(x, y);
                 }));
}

// One web view per window: the webview area answers for the window's view.
void register_webview(Shell& s) {
    s.add_plugin("webview", "create_webview_window", sync([](PluginCall& c) {
                     // The same as "create" in the window area, with the same options and
                     // defaults, since a window and its view are made together.
                     c.shell->open_window(window_options(c));
                     return json(nullptr);
                 }));
    s.add_plugin("webview", "get_all_webviews", sync([](PluginCall& c) {
                     json out = json::array();
                     for (const auto& [label, w] : c.shell->windows) {
                         // A view has no label of its own, so both fields hold the window's.
                         out.push_back(json{{"label", label}, {"windowLabel", label}});
                     }
                     return out;
                 }));
    s.add_plugin("webview", "internal_toggle_devtools", sync([](PluginCall&) { return json(nullptr); }));
    s.add_plugin("webview", "webview_position", sync([](PluginCall& c) {
                     // The label is checked although the answer is constant: the view fills its
                     // window, so it starts at the origin.
                     target_window(c);
                     return point_json(0, 0);
                 }));
    s.add_plugin("webview", "webview_size", sync([](PluginCall& c) { return view_size(target_window(c)); }));
}

std::filesystem::path path_arg(PluginCall& c, const char* key) { return std::filesystem::path(text(c, key)); }

// Path operations work on the text: `lexically_normal` folds "." and ".." without reading the
// disk, so "a/../b" becomes "b" whether or not "a" exists, and symbolic links are not followed.
// The outside inputs are the base folders and, for "resolve", the working directory.
void register_path(Shell& s) {
    s.add_plugin("path", "resolve_directory", sync([](PluginCall& c) {
                     std::string name = text(c, "directory");
                     auto dir = base_directory(name, c.shell->owned->handle);
                     // This covers both an unknown name and a user folder that is not configured.
                     if (!dir) {
                         throw Error("unknown path");
                     }
                     std::filesystem::path p = *dir;
                     // An empty "path" is skipped because appending it would add a trailing slash
                     // to the folder.
                     if (auto rest = opt_text(c, "path"); rest && !rest->empty()) {
                         p /= *rest;
                     }
                     return json(p.lexically_normal().string());
                 }));
    s.add_plugin("path", "join", sync([](PluginCall& c) {
                     const json* parts = find(c.args, "paths");
                     if (!parts || !parts->is_array()) {
                         // A missing list or a part that is not a string rejects the call, whereas
                         // "resolve" passes over both. An empty list is accepted and gives an
                         // empty string.
                         invalid(c, "paths", "expected a sequence of strings");
                     }
                     std::filesystem::path p;
                     for (const auto& part : *parts) {
                         if (!part.is_string()) {
                             invalid(c, "paths", "expected a sequence of strings");
                         }
                         p /= part.get<std::string>();
                     }
                     return json(p.lexically_normal().string());
                 }));
    s.add_plugin("path", "normalize", sync([](PluginCall& c) {
                     std::string out = path_arg(c, "path").lexically_normal().string();
                     // Normalising an empty path gives an empty path, so it is answered as ".",
                     // the current folder.
                     return json(out.empty() ? "." : out);
                 }));
    s.add_plugin("path", "resolve", sync([](PluginCall& c) {
                     const json* parts = find(c.args, "paths");
                     std::filesystem::path p = std::filesystem::current_path();
                     if (parts && parts->is_array()) {
                         for (const auto& part : *parts) {
                             if (part.is_string()) {
                                 // An absolute part replaces what came before it: from "/work",
                                 // the parts "a", "/b" and "c" give "/b/c". With no usable parts
                                 // the answer is the working directory.
                                 p /= part.get<std::string>();
                             }
                         }
                     }
                     return json(p.lexically_normal().string());
                 }));
    s.add_plugin("path", "dirname", sync([](PluginCall& c) {
                     auto p = path_arg(c, "path");
                     // Rejects "/" and the empty path, which have nothing below the root to strip.
                     // A bare "file.txt" passes and gives an empty string, while "/a/b" gives
                     // "/a".
                     if (!p.has_relative_path()) {
                         throw Error("Path does not have a parent");
                     }
                     return json(p.parent_path().string());
                 }));
    s.add_plugin("path", "basename", sync([](PluginCall& c) {
                     auto name = path_arg(c, "path").filename().string();
                     // "ext" is removed as a plain suffix, dot included if given: "draft.txt" with
                     // ".txt" gives "draft", and with "txt" gives "draft.". A suffix that does not
                     // match leaves the name alone.
                     if (auto ext = opt_text(c, "ext"); ext && name.ends_with(*ext)) {
                         name.resize(name.size() - ext->size());
                     }
                     return json(name);
                 }));
    s.add_plugin("path", "extname", sync([](PluginCall& c) {
                     auto ext = path_arg(c, "path").extension().string();
                     // A leading dot does not start an extension, so ".profile" is rejected like
                     // "README". For "a.tar.gz" the answer is "gz", the last part without its dot.
                     if (ext.empty()) {
                         throw Error("Path does not have an extension");
                     }
                     return json(ext.substr(1));
                 }));
    s.add_plugin("path", "is_absolute", sync([](PluginCall& c) { return json(path_arg(c, "path").is_absolute()); }));
}

void register_resources(Shell& s) {
    s.add_plugin("resources", "close", sync([](PluginCall& c) {
                     // A missing or mistyped "rid" throws in `integer`, before the table is
                     // touched.
                     c.shell->resources.erase(integer(c, "rid"));
                     return json(nullptr);
                 }));
}

}  // namespace

void register_app_ops(Shell& s) { register_app(s); }
void register_event_ops(Shell& s) { register_events(s); }
// The helpers above have internal linkage, so these functions are how the rest of the shell
// registers each area. This one gathers the four groups that share the "window" area, whose
// operation names must stay distinct.
void register_window_ops(Shell& s) {
    register_window_lifecycle(s);
    register_window_geometry(s);
    register_window_state(s);
    register_monitors(s);
}
void register_webview_ops(Shell& s) { register_webview(s); }
void register_path_ops(Shell& s) { register_path(s); }
void register_resources_ops(Shell& s) { register_resources(s); }

void Shell::add_plugin(const std::string& area, const std::string& op, PluginOp fn) {
    // The key joins area and operation, as in "plugin:path|join". Registering the same pair again
    // replaces the earlier function without notice.
    plugins["plugin:" + area + "|" + op] = std::move(fn);
}

}  // namespace tlw::shell
