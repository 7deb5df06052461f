// tallowby-test — the test build of the executable, never shipped: the application with
// WebDriver automation (under --automation), dialogs and desktop handlers that answer from a
// script instead of windows, and test-only commands the end-to-end tests drive:
//   test_echo:NAME         decodes like NAME and answers the decoded arguments
//   test_error             fails with "test error text"; test_panic panics inside a command
//   test_raw               answers the raw bytes 0 1 2 250 255
//   test_bytes_length      {bytes} answers their number
//   test_make_bytes        {n} answers n bytes (i mod 256)
//   test_dialog_script     {answers: [...]} queues answers for the next dialogs, in order:
//                          open: {"paths": [...]}, save: {"path": P|null}, message: {"confirmed": B}
//   test_dialog_requests   the dialogs asked for so far
//   test_desktop_opened    the addresses and folders handed to the desktop so far
//   test_wait_latch        waits until the page calls the plug-in operation "plugin:test|open_latch"
//                          (granted in the test build only), then answers "latch opened"
//   test_first_frame       prints "tlw-test: first-frame" on standard output (benchmarks)
//   test_chapter_text      {id} the back end's plain text (extract_text_with_breaks) of a stored chapter
//   test_close_window      {label} closes a window as its title bar's close button does
// Environment (test build only): TLW_TEST_CONTEXT_PANIC=1 panics while the configuration is built;
// TLW_TEST_DIALOG_ANSWERS='[...]' queues dialog answers from the start; TLW_TEST_UPDATE_ENDPOINT,
// TLW_TEST_UPDATE_PUBKEY, TLW_TEST_UPDATE_CA and TLW_TEST_INSTALL_TARGET point the updater at a
// test server, key, authority and installation; TLW_TEST_FIRST_FRAME=1 makes every page call test_first_frame
// at its second animation frame, once its first frame was painted; TLW_TEST_QUIT_AFTER_FIRST_FRAME=1
// then quits.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>

#include "base/errors.hpp"
#include "base/panic.hpp"
#include "db/chapters.hpp"
#include "lib/commands/project_frame.hpp"
#include "shell/app.hpp"
#include "shell/main_thread.hpp"
#include "shell/manifest.hpp"
#include "ydoc/text.hpp"
#include "ydoc/ydoc.hpp"

namespace tlw::shell {
namespace {

// Shared by the dialog and desktop stand-ins (main thread) and the test commands (worker thread).
struct TestRecord {
    std::mutex mutex;
    std::deque<json> answers;
    json requests = json::array();
    json opened = json::array();
};

json filters_json(const std::vector<FileFilter>& filters) {
    json out = json::array();
    for (const auto& f : filters) {
        out.push_back(json{{"name", f.name}, {"extensions", f.extensions}});
    }
    return out;
}

class ScriptedDialogs final : public DialogService {
public:
    explicit ScriptedDialogs(TestRecord& r) : r_(r) {}
    void open(GtkWindow*, const OpenDialogRequest& q, std::function<void(std::vector<std::string>)> done) override {
        std::lock_guard<std::mutex> g(r_.mutex);
        r_.requests.push_back(json{{"dialog", "open"},
                                   {"title", q.title},
                                   {"directory", q.directory},
                                   {"multiple", q.multiple},
                                   {"filters", filters_json(q.filters)}});
        json a = next();
        std::vector<std::string> paths;
        if (a.contains("paths")) {
            for (const auto& p : a["paths"]) {
                paths.push_back(p.get<std::string>());
            }
        }
        later([done, paths] { done(paths); });
    }
    void save(GtkWindow*, const SaveDialogRequest& q, std::function<void(std::optional<std::string>)> done) override {
        std::lock_guard<std::mutex> g(r_.mutex);
        r_.requests.push_back(json{{"dialog", "save"}, {"title", q.title}, {"filters", filters_json(q.filters)}});
        json a = next();
        std::optional<std::string> path;
        if (a.contains("path") && a["path"].is_string()) {
            path = a["path"].get<std::string>();
        }
        later([done, path] { done(path); });
    }
    void message(GtkWindow*, const MessageDialogRequest& q, std::function<void(bool)> done) override {
        std::lock_guard<std::mutex> g(r_.mutex);
        r_.requests.push_back(json{{"dialog", "message"},
                                   {"title", q.title},
                                   {"message", q.message},
                                   {"kind", q.kind},
                                   {"okLabel", q.ok_label},
                                   {"cancelLabel", q.cancel_label ? json(*q.cancel_label) : json(nullptr)}});
        json a = next();
        bool confirmed = a.contains("confirmed") && a["confirmed"].is_boolean() && a["confirmed"].get<bool>();
        later([done, confirmed] { done(confirmed); });
    }

private:
    json next() {
        if (r_.answers.empty()) {
            return json::object();  // dismissed
        }
        json a = r_.answers.front();
        r_.answers.pop_front();
        return a;
    }
    // Answers from the main loop, as a real dialog would.
    static void later(std::function<void()> fn) {
        auto* f = new std::function<void()>(std::move(fn));
        g_idle_add_full(
            G_PRIORITY_DEFAULT,
            [](gpointer d) -> gboolean {
                auto* fn = static_cast<std::function<void()>*>(d);
                try {
                    (*fn)();
                } catch (...) {
                    handle_caught_panic();
                }
                return G_SOURCE_REMOVE;
            },
            f, [](gpointer d) { delete static_cast<std::function<void()>*>(d); });
    }
    TestRecord& r_;
};

class RecordingDesktop final : public DesktopService {
public:
    explicit RecordingDesktop(TestRecord& r) : r_(r) {}
    void open_uri(const std::string& uri) override {
        std::lock_guard<std::mutex> g(r_.mutex);
        r_.opened.push_back(json{{"open", uri}});
    }
    void reveal(const std::string& path) override {
        std::lock_guard<std::mutex> g(r_.mutex);
        r_.opened.push_back(json{{"reveal", path}});
    }

private:
    TestRecord& r_;
};

CommandSpec spec_with(std::vector<std::pair<std::string, ArgKind>> args) {
    CommandSpec s;
    for (auto& [key, kind] : args) {
        ArgSpec a;
        a.key = key;
        a.kind = kind;
        s.args.push_back(a);
    }
    return s;
}

// A gate the test commands can wait at while the page goes on: test_wait_latch waits until the
// plug-in operation "plugin:test|open_latch" (main thread) opens it; each opening lets one wait pass.
class TestLatch {
public:
    void wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        opened_.wait(lock, [this] { return openings_ > 0; });
        --openings_;
    }
    void open() {
        std::lock_guard<std::mutex> lock(mutex_);
        ++openings_;
        opened_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    int openings_ = 0;
};

TestLatch& test_latch() {
    static TestLatch latch;
    return latch;
}

void register_test_plugins(Shell& shell) {
    shell.add_plugin("test", "open_latch", [](const std::shared_ptr<PluginCall>& c) {
        test_latch().open();
        c->resolve(Reply(json(nullptr)));
    });
    shell.test_grants.insert("plugin:test|open_latch");
}

void register_test_commands(Shell& shell, TestRecord& record) {
    CommandRegistry& r = shell.commands;
    for (const auto& spec : command_table()) {
        r.add_with_spec("test_echo:" + spec.name, spec, [&spec](const States&, const Args& a) {
            json out = json::object();
            for (const auto& arg : spec.args) {
                out[arg.key] = a.value(arg.key);
            }
            return Reply(out);
        });
    }
    r.add_with_spec("test_error", spec_with({}),
                    [](const States&, const Args&) -> Reply { throw Error("test error text"); });
    r.add_with_spec("test_panic", spec_with({}),
                    [](const States&, const Args&) -> Reply { panic("test panic inside a command"); });
    r.add_with_spec("test_raw", spec_with({}), [](const States&, const Args&) {
        return Reply::raw_bytes({0, 1, 2, 250, 255});
    });
    r.add_with_spec("test_bytes_length", spec_with({{"bytes", ArgKind::Bytes}}),
                    [](const States&, const Args& a) { return Reply(json(a.value("bytes").get_binary().size())); });
    r.add_with_spec("test_make_bytes", spec_with({{"n", ArgKind::Integer}}), [](const States&, const Args& a) {
        std::vector<std::uint8_t> out(
            static_cast<std::size_t>(std::max<std::int64_t>(0, a.value("n").get<std::int64_t>())));
        for (std::size_t i = 0; i < out.size(); ++i) {
            out[i] = static_cast<std::uint8_t>(i);
        }
        return Reply(bytes_value(std::move(out)));
    });
    r.add_with_spec("test_dialog_script", spec_with({{"answers", ArgKind::Json}}),
                    [&record](const States&, const Args& a) {
        std::lock_guard<std::mutex> g(record.mutex);
        for (const auto& answer : plain_json(a.value("answers"))) {
            record.answers.push_back(answer);
        }
        return Reply(json(nullptr));
    });
    r.add_with_spec("test_dialog_requests", spec_with({}), [&record](const States&, const Args&) {
        std::lock_guard<std::mutex> g(record.mutex);
        return Reply(record.requests);
    });
    r.add_with_spec("test_desktop_opened", spec_with({}), [&record](const States&, const Args&) {
        std::lock_guard<std::mutex> g(record.mutex);
        return Reply(record.opened);
    });
    r.add_with_spec("test_wait_latch", spec_with({}), [](const States&, const Args&) {
        test_latch().wait();
        return Reply(json("latch opened"));
    });
    r.add_with_spec("test_chapter_text", spec_with({{"id", ArgKind::Integer}}), [](const States& s, const Args& a) {
        auto project = lock_project(s);
        auto chapter = db::get_chapter(project.connection(), a.value("id").get<std::int64_t>());
        if (!chapter) {
            throw Error("no such chapter");
        }
        return Reply(json(ydoc::extract_text_with_breaks(ydoc::load_doc(chapter->content))));
    });
    r.add_with_spec("test_close_window", spec_with({{"label", ArgKind::String}}),
                    [&shell](const States&, const Args& a) {
        on_main_thread([&shell, label = a.value("label").get<std::string>()] {
            auto it = shell.windows.find(label);
            if (it != shell.windows.end()) {
                gtk_window_close(GTK_WINDOW(it->second->gtk));
            }
        });
        return Reply(json(nullptr));
    });
    r.add_with_spec("test_first_frame", spec_with({}), [&shell](const States&, const Args&) {
        std::fputs("tlw-test: first-frame\n", stdout);
        std::fflush(stdout);
        if (const char* q = std::getenv("TLW_TEST_QUIT_AFTER_FIRST_FRAME"); q && *q == '1') {
            on_main_thread([&shell] { shell.quit(0); });
        }
        return Reply(json(nullptr));
    });
}

int automation_windows = 0;

WebKitWebView* on_create_view(WebKitAutomationSession*, gpointer data) {
    auto* shell = static_cast<Shell*>(data);
    try {
        // The session's first browsing context is the main window that already exists.
        if (automation_windows++ == 0) {
            if (Window* main = shell->window("main")) {
                return main->view;
            }
        }
        WindowOptions o;
        o.label = "automation-" + std::to_string(automation_windows);
        o.url = "/";
        o.title = std::string(manifest::kProductName);
        return shell->open_window(o).view;
    } catch (...) {
        handle_caught_panic();
        return nullptr;
    }
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, "tallowby-test");
    webkit_application_info_set_version(info, 0, 1, 23);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_view), data);
}

}  // namespace
}  // namespace tlw::shell

int main(int argc, char** argv) {
    tlw::install_panic_hook();
    bool automation = false;
    for (int i = 1; i < argc; ++i) {
        automation = automation || std::string(argv[i]) == "--automation";
    }
    static tlw::shell::TestRecord record;
    int code = 0;
    int status = tlw::run_main([&] {
        tlw::shell::RunHooks hooks;
        if (const char* p = std::getenv("TLW_TEST_CONTEXT_PANIC"); p && *p == '1') {
            hooks.on_context_thread = [] { tlw::panic("test panic while building the context"); };
        }
        hooks.before_windows = [&](tlw::shell::Shell& shell) {
            shell.dialogs = std::make_unique<tlw::shell::ScriptedDialogs>(record);
            shell.desktop = std::make_unique<tlw::shell::RecordingDesktop>(record);
            shell.log_console = true;
            tlw::shell::register_test_commands(shell, record);
            tlw::shell::register_test_plugins(shell);
            // Answers for dialogs asked before a test can script them (the update question at load).
            if (const char* d = std::getenv("TLW_TEST_DIALOG_ANSWERS"); d && *d) {
                for (const auto& a : tlw::json::parse(d)) {
                    record.answers.push_back(a);
                }
            }
            // The updater against a test server, a test key and a scratch installation.
            if (const char* e = std::getenv("TLW_TEST_UPDATE_ENDPOINT"); e && *e) {
                shell.update_settings.endpoints = {e};
            }
            if (const char* k = std::getenv("TLW_TEST_UPDATE_PUBKEY"); k && *k) {
                shell.update_settings.pubkey = k;
            }
            if (const char* ca = std::getenv("TLW_TEST_UPDATE_CA"); ca && *ca) {
                shell.update_settings.fetch.ca_file = ca;
            }
            if (const char* t = std::getenv("TLW_TEST_INSTALL_TARGET"); t && *t) {
                shell.install_target = t;
            }
            if (const char* f = std::getenv("TLW_TEST_FIRST_FRAME"); f && *f == '1') {
                // The second animation frame after the document began: the first frame is painted.
                shell.test_page_script =
                    "requestAnimationFrame(() => requestAnimationFrame(() => "
                    "window.__TLW__.invoke('test_first_frame')));";
            }
            if (automation) {
                shell.automation = true;
                webkit_web_context_set_automation_allowed(shell.context, TRUE);
                g_signal_connect(shell.context, "automation-started", G_CALLBACK(tlw::shell::on_automation_started),
                                 &shell);
            }
        };
        code = tlw::shell::run(hooks);
    });
    return status != 0 ? status : code;
}
