// The dialog, opener, process and log plug-ins.
#include <gtk/gtk.h>
#include <unistd.h>

#include "base/paths.hpp"
#include "log/log.hpp"
#include "shell/plugins/args.hpp"

namespace tlw::shell {
namespace {

using namespace plugin_args;
using Call = std::shared_ptr<PluginCall>;

// Each operation is a lambda added to the shell under a plug-in name and an operation name; it
// takes its values from the call's JSON and settles the call through resolve. The file dialogs
// build a request with filters_of and parent_of, then resolve from a callback once the picked
// paths have been added to the file-system scope. The opener throws Error for a refused URL before
// the desktop sees it, and the process operations resolve first because nothing can be answered
// once the process is gone.
std::vector<FileFilter> filters_of(const json& o) {
    std::vector<FileFilter> out;
    const json* fs = find(o, "filters");
    if (!fs || !fs->is_array()) {
        return out;
    }
    for (const auto& f : *fs) {
        FileFilter filter;
        // An entry that is not an object, or has no text name, still yields a filter with an empty
        // name, so the result has as many filters as the array has entries.
        filter.name = f.is_object() && f.contains("name") && f["name"].is_string() ? f["name"].get<std::string>() : "";
        if (f.is_object() && f.contains("extensions")) {
            for (const auto& e : plain_json(f["extensions"])) {
                if (e.is_string()) {
                    filter.extensions.push_back(e.get<std::string>());
                }
            }
        }
        out.push_back(std::move(filter));
    }
    return out;
}

// The window is looked up by its label on each call; when no window has that label the result is
// null and the request goes out without a parent.
GtkWindow* parent_of(PluginCall& c) {
    Window* w = c.shell->window(c.window_label);
    return w ? GTK_WINDOW(w->gtk) : nullptr;
}

}  // namespace

void register_dialog_ops(Shell& s) {
    s.add_plugin("dialog", "open", [](const Call& c) {
        const json& o = options(*c);
        OpenDialogRequest r;
        r.title = opt_text_in(o, "title").value_or("");
        r.default_path = opt_text_in(o, "defaultPath");
        r.directory = flag(o, "directory");
        r.multiple = flag(o, "multiple");
        r.filters = filters_of(o);
        // The callback holds the call by shared pointer, so it stays alive until the dialog
        // answers, and a copy of the request, whose directory and multiple flags shape what
        // follows.
        c->shell->dialogs->open(parent_of(*c), r, [c, r](std::vector<std::string> paths) {
            // What the user picked becomes reachable by the file-system operations until exit.
            for (const auto& p : paths) {
                if (r.directory) {
                    c->shell->fs_scope->allow_directory(p);
                } else {
                    c->shell->fs_scope->allow_file(p);
                }
            }
            // No paths gives null, and testing this first keeps front() below from running on an
            // empty vector. With multiple set, a single pick is still sent as an array.
            if (paths.empty()) {
                c->resolve(Reply(json(nullptr)));
            } else if (r.multiple) {
                c->resolve(Reply(json(paths)));
            } else {
                c->resolve(Reply(json(paths.front())));
            }
        });
    });
    s.add_plugin("dialog", "save", [](const Call& c) {
        const json& o = options(*c);
        SaveDialogRequest r;
        r.title = opt_text_in(o, "title").value_or("");
        r.default_path = opt_text_in(o, "defaultPath");
        r.filters = filters_of(o);
        c->shell->dialogs->save(parent_of(*c), r, [c](std::optional<std::string> path) {
            if (path) {
                c->shell->fs_scope->allow_file(*path);
            }
            c->resolve(Reply(path ? json(*path) : json(nullptr)));
        });
    });
    s.add_plugin("dialog", "message", [](const Call& c) {
        MessageDialogRequest r;
        r.message = text(*c, "message");
        r.title = opt_text(*c, "title").value_or("");
        r.kind = opt_text(*c, "kind").value_or("info");
        r.ok_label = opt_text(*c, "okLabel").value_or("OK");
        r.cancel_label = opt_text(*c, "cancelLabel");
        c->shell->dialogs->message(parent_of(*c), r, [c](bool first) { c->resolve(Reply(json(first))); });
    });
}

void register_opener_ops(Shell& s) {
    s.add_plugin("opener", "open_url", [](const Call& c) {
        std::string url = text(*c, "url");
        if (!opener_url_allowed(url)) {
            throw Error(opener_refusal_text(url));
        }
        c->shell->desktop->open_uri(url);
        c->resolve(Reply(json(nullptr)));
    });
    s.add_plugin("opener", "reveal_item_in_dir", [](const Call& c) {
        c->shell->desktop->reveal(checked_path_text(text(*c, "path")));
        c->resolve(Reply(json(nullptr)));
    });
}

void register_process_ops(Shell& s) {
    s.add_plugin("process", "exit", [](const Call& c) {
        const json* code = find(c->args, "code");
        c->resolve(Reply(json(nullptr)));
        // An integer code of 3 quits with 3; a missing code, text or a fraction such as 2.5 quits
        // with 0.
        c->shell->quit(code && code->is_number_integer() ? static_cast<int>(code->get<std::int64_t>()) : 0);
    });
    s.add_plugin("process", "restart", [](const Call& c) {
        c->resolve(Reply(json(nullptr)));
        // The new process takes over this one: same executable, no arguments of its own.
        static char self[] = "/proc/self/exe";
        char* argv[] = {self, nullptr};
        ::execv(self, argv);
        // Reached when execv fails, as success does not return; the old process then carries on,
        // with the call already resolved.
        log::error("tlw::shell", std::string("[process] restart failed: ") + std::strerror(errno));
    });
}

void register_log_ops(Shell& s) {
    s.add_plugin("log", "log", [](const Call& c) {
        log::Level level = log::Level::Info;
        if (auto name = opt_text(*c, "level")) {
            log::parse_level(*name, level);
        }
        log::write(level, "webview:" + c->window_label, text(*c, "message"));
        c->resolve(Reply(json(nullptr)));
    });
}

}  // namespace tlw::shell
