#pragma once
// shell — the running application's shell: its windows, the command bridge, the plug-in
// operations, events between windows and the services they use. One object, owned by `run`, used
// only on the main thread.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "lib/command_queues.hpp"
#include "lib/dispatcher.hpp"
#include "lib/job_queue.hpp"
#include "lib/schemes/scheme.hpp"
#include "shell/assets.hpp"
#include "shell/capability.hpp"
#include "shell/events.hpp"
#include "shell/project_watch.hpp"
#include "shell/services.hpp"
#include "updater/updater.hpp"

typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _GtkWidget GtkWidget;

namespace tlw::shell {

struct Shell;

/// An open handle a page holds by id (an open file, a line reader).
struct ShellResource {
    virtual ~ShellResource() = default;
};

/// One call of a plug-in operation. Exactly one of resolve/reject is called, now or later.
struct PluginCall {
    Shell* shell = nullptr;
    std::string operation;     // "plugin:fs|read_text_file"
    std::string window_label;  // the calling window
    json args;
    std::function<void(Reply)> resolve;
    std::function<void(std::string)> reject;
};

/// A plug-in operation; an Error it throws rejects the call with its text.
using PluginOp = std::function<void(const std::shared_ptr<PluginCall>&)>;

/// Options of a window the page opens (or the declared main window).
struct WindowOptions {
    std::string label;
    std::string url;  // a path of the application origin ("/import?x=1") or the full address
    std::string title;
    int width = 800;
    int height = 600;
    bool maximized = false;
    bool resizable = true;
    bool center = false;
    bool focus = true;
    bool visible = true;
};

/// One window with its web view.
struct Window {
    std::string label;
    GtkWidget* gtk = nullptr;  // the GtkWindow
    WebKitWebView* view = nullptr;
    Shell* shell = nullptr;
    /// A close waits until the page has saved what it holds (see close_after_flush).
    bool close_asked = false;
    bool close_ready = false;
};

struct Shell {
    OwnedStates* owned = nullptr;
    States states;
    CommandRegistry commands;
    /// Runs every command and every "tlw" and "tlw-image" request, one at a time in arrival order,
    /// off the main thread, and the typesetting engine's steps on a thread of their own; answers
    /// come back on the main thread. Null until the loop may start.
    std::unique_ptr<CommandQueues> worker;
    /// Watches the open project's file while the worker runs; followed after each command's answer.
    std::unique_ptr<ProjectWatch> project_watch;
    SchemeSlots schemes;
    std::unique_ptr<AssetTable> assets;
    const Capability* capability = nullptr;
    /// Test build only: plug-in operations it grants beyond the capability (empty when shipped).
    std::set<std::string, std::less<>> test_grants;
    std::unique_ptr<FsScope> fs_scope;
    std::map<std::string, PluginOp, std::less<>> plugins;
    std::map<std::string, std::unique_ptr<Window>, std::less<>> windows;
    /// Open handles of the file-system operations, by id (closed through "resources|close").
    std::map<std::int64_t, std::shared_ptr<ShellResource>> resources;
    std::int64_t next_resource = 1;
    EventHub events;
    std::unique_ptr<DialogService> dialogs;
    std::unique_ptr<DesktopService> desktop;
    WebKitWebContext* context = nullptr;
    std::string launch_key;
    std::string bridge_script;     // the page side of the bridge, injected into every app page
    bool automation = false;       // test build under WebDriver
    bool log_console = false;      // test build: page console to standard output
    std::string test_page_script;  // test build: a script added to every page (empty otherwise)
    int exit_code = 0;
    /// The updater's settings (from the manifest; test builds may point them elsewhere), the running
    /// version, the file an update replaces, and the releases offered so far by id.
    updater::UpdaterSettings update_settings;
    std::string app_version;
    std::filesystem::path install_target;
    std::map<std::int64_t, updater::UpdateRecord> offered_updates;
    std::int64_t next_update_id = 1;

    /// Adds a plug-in operation under its full name.
    void add_plugin(const std::string& area, const std::string& op, PluginOp fn);

    /// The window with this label, or null.
    Window* window(std::string_view label);
    /// Opens a window; throws Error when the label is taken or the address is not the application's.
    Window& open_window(const WindowOptions& options);
    /// Ends the main loop with this exit status.
    void quit(int code);
    /// Delivers an event to one window's page.
    void deliver(Window& w, const std::string& event_json);
};

/// The full address for a window's URL: application paths are taken under the application
/// origin; anything else is refused (throws Error).
std::string window_address(const std::string& url);

// Registration of each plug-in area (plugins/*.cpp).
void register_app_ops(Shell& s);
void register_event_ops(Shell& s);
void register_window_ops(Shell& s);
void register_webview_ops(Shell& s);
void register_path_ops(Shell& s);
void register_fs_ops(Shell& s);
void register_dialog_ops(Shell& s);
void register_opener_ops(Shell& s);
void register_updater_ops(Shell& s);
void register_process_ops(Shell& s);
void register_resources_ops(Shell& s);
void register_log_ops(Shell& s);

/// The web context's URL schemes: the application origin and the back end's two.
void register_schemes(Shell& s);

/// Connects the bridge's message handler to a window's content manager.
void attach_bridge(Window& w, void* content_manager);

/// Answers the window's unanswered requests with an error and lets go of their replies and script
/// contexts, while its view still exists; answers that come later find nothing to answer.
void release_window_requests(const Window& w);

}  // namespace tlw::shell
